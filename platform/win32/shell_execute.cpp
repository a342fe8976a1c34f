#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/handheld_path.h"
#include "platform/win32/win32_cast.h"

namespace plat {

static_assert(SHOW_HIDE == SW_HIDE && SHOW_NORMAL == SW_SHOWNORMAL && SHOW_SHOW == SW_SHOW);

// A program that cannot be started is reported to the caller only: the shell shows no error box.
bool ShellExecute(const Char* verb, const Char* file, const Char* parameters, const Char* directory,
                  int showCommand) {
  wchar_t full[1024];
  if (file == nullptr || !win32::HandheldPath(file, full, 1024)) return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = win32::Wide(verb);
  info.lpFile = full;
  info.lpParameters = win32::Wide(parameters);
  info.lpDirectory = win32::Wide(directory);
  info.nShow = showCommand;
  return ShellExecuteExW(&info) != FALSE;
}

}  // namespace plat
