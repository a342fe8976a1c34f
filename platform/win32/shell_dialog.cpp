// Desktop stand-in for the handheld shell's dialog initialisation. What each flag asks for, on a desktop:
//   - full-screen size (4): the dialog is moved and sized to the work area (the screen without the task
//     bar), the desktop's nearest equivalent of the handheld's full screen below the navigation bar;
//   - Done button (1): the handheld puts a Done button into the caption that gives the dialog the OK
//     command. The caption's close box stands in for it: the dialog gets a close box if it has none,
//     and closing gives the OK command (1) instead of the desktop's usual Cancel;
//   - input panel lowered (8): a desktop has no input panel; nothing to do.
// Nothing else about the dialog changes and nothing is recorded.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

constexpr UINT_PTR kDoneButtonSubclass = 0x4E42;  // any id unique among this backend's subclasses

LRESULT CALLBACK DoneButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
  if (message == WM_CLOSE) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, DoneButtonProc, kDoneButtonSubclass);
  return DefSubclassProc(dialog, message, wParam, lParam);
}

}  // namespace

bool ShellInitDialog(Window dialog, std::uint32_t flags) {
  HWND window = win32::Hwnd(dialog);
  if (!IsWindow(window)) return false;
  UINT positionFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
  RECT area{};
  if (flags & SHELL_DIALOG_DONE_BUTTON) {
    SetWindowSubclass(window, DoneButtonProc, kDoneButtonSubclass, 0);
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_SYSMENU);
    positionFlags |= SWP_FRAMECHANGED;
  }
  if ((flags & SHELL_DIALOG_FULLSCREEN) && SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    positionFlags &= ~static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE);
  }
  SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
               positionFlags);
  return true;
}

}  // namespace plat
