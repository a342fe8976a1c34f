#include "platform/win32/win32_system.h"

#include "platform/win32/handheld_path.h"

namespace win32 {

bool HandheldPath(const plat::Char* path, wchar_t* out, unsigned chars) {
  unsigned used = 0;
  const bool rooted = path[0] == u'\\' && path[1] != u'\\';
  if (rooted) {
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length < 2 || length >= MAX_PATH || windows[1] != L':' || chars < 3) return false;
    out[used++] = windows[0];
    out[used++] = L':';
  }
  for (const plat::Char* c = path; *c != 0; ++c) {
    if (used + 1 >= chars) return false;
    out[used++] = static_cast<wchar_t>(*c);
  }
  out[used] = 0;
  return true;
}

}  // namespace win32
