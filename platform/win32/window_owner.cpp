// Going through the top-level windows one by one, the program that owns a window, and bringing a window to
// the front or letting its program come there: what a program needs to tell its own windows from another
// program's with the same title, and to bring its running instance forward.
//
// The owning program is named by its process's image file, without folder and extension. A process that
// may not be asked (another user's, a protected one) yields no name, so it is never taken for ours.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

Window FindWindowAfter(Window after, const Char* className, const Char* title) {
  return win32::FromHwnd(
      FindWindowExW(nullptr, win32::Hwnd(after), win32::Wide(className), win32::Wide(title)));
}

int GetWindowProgramName(Window window, Char* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) {
    return 0;
  }
  buffer[0] = 0;
  DWORD processId = 0;
  if (GetWindowThreadProcessId(win32::Hwnd(window), &processId) == 0 || processId == 0) {
    return 0;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) {
    return 0;
  }
  wchar_t path[MAX_PATH];
  DWORD length = MAX_PATH;
  const BOOL named = QueryFullProcessImageNameW(process, 0, path, &length);
  ::CloseHandle(process);
  if (!named) {
    return 0;
  }
  DWORD start = 0;
  DWORD end = length;
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == L'\\' || path[i] == L'/') {
      start = i + 1;
      end = length;
    } else if (path[i] == L'.') {
      end = i;
    }
  }
  int copied = 0;
  for (DWORD i = start; i < end && copied < chars - 1; ++i) {
    buffer[copied++] = static_cast<Char>(path[i]);
  }
  buffer[copied] = 0;
  return copied;
}

bool BringWindowToFront(Window window) {
  return SetForegroundWindow(win32::Hwnd(window)) != FALSE;
}

// Only the foreground program may hand the foreground on; the call fails in any other, which then has no
// right to pass.
bool AllowForegroundOf(Window window) {
  DWORD processId = 0;
  if (GetWindowThreadProcessId(win32::Hwnd(window), &processId) == 0 || processId == 0) {
    return false;
  }
  return AllowSetForegroundWindow(processId) != FALSE;
}

}  // namespace plat
