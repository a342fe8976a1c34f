/*
 * Converts a path in up to two tries: the program folder for a plain name under \Windows\, then
 * the system drive's letter in front of the path. The first try may leave text in the caller's
 * buffer when it fails, so the second writes from the start again.
 */
#include "platform/win32/win32_system.h"

#include "platform/win32/handheld_path.h"

#include "platform/win32/emulation_store.h"

namespace win32 {

namespace {

// The NAME of "\Windows\NAME" (any case) when NAME has no separator, else nullptr.
const plat::Char* FileInTheWindowsFolder(const plat::Char* path) {
  const char prefix[] = "\\windows\\";
  // A path shorter than the prefix ends the loop too: its terminating zero matches no prefix
  // character.
  for (unsigned i = 0; prefix[i] != 0; ++i) {
    plat::Char c = path[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<plat::Char>(c + 32);
    if (c != static_cast<plat::Char>(prefix[i])) return nullptr;
  }
  const plat::Char* name = path + sizeof prefix - 1;
  if (name[0] == 0) return nullptr;
  for (const plat::Char* c = name; *c != 0; ++c) {
    if (*c == u'\\' || *c == u'/') return nullptr;
  }
  return name;
}

// "<program folder>\NAME" in `out` when that file exists; false otherwise (also when it does not fit).
bool InTheProgramFolder(const plat::Char* name, wchar_t* out, unsigned chars) {
  wchar_t folder[MAX_PATH];
  DWORD bytes = sizeof folder;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kEmulationKey, kProgramFolderValue, RRF_RT_REG_SZ, nullptr, folder,
                   &bytes) != ERROR_SUCCESS ||
      folder[0] == 0) {
    return false;
  }
  unsigned used = 0;
  for (const wchar_t* c = folder; *c != 0; ++c) {
    // Keeps one place for the terminator: with chars = 4, a fourth character is refused at used =
    // 3.
    if (used + 1 >= chars) return false;
    out[used++] = *c;
  }
  // The folder is not empty here, so used is at least 1.
  if (out[used - 1] != L'\\') {
    if (used + 1 >= chars) return false;
    out[used++] = L'\\';
  }
  for (const plat::Char* c = name; *c != 0; ++c) {
    if (used + 1 >= chars) return false;
    out[used++] = static_cast<wchar_t>(*c);
  }
  out[used] = 0;
  return GetFileAttributesW(out) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool HandheldPath(const plat::Char* path, wchar_t* out, unsigned chars) {
  unsigned used = 0;
  // Two leading backslashes begin a network path, which is copied as it stands.
  const bool rooted = path[0] == u'\\' && path[1] != u'\\';
  if (rooted) {
    const plat::Char* name = FileInTheWindowsFolder(path);
    if (name != nullptr && InTheProgramFolder(name, out, chars)) return true;
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // Only a directory of the form "X:..." yields a drive letter; chars must hold the letter, the
    // colon and the terminator.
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
