/*
 * Passes dialog and control calls on to the system, converting the platform's handles, text and
 * BOOL results on the way. The functions share the system's names, so a call without the leading
 * :: would find the one in this namespace.
 */
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/win32_cast.h"

namespace plat {

std::intptr_t DialogBox(Instance instance, std::uint32_t id, Window owner, DialogProc proc,
                        LParam initParam) {
  // -1 is also what the system returns when it cannot create the dialog.
  if (proc == nullptr) return -1;
  // A template that uses a common control whose class is not registered yet fails to open.
  win32::EnsureCommonControls();
  return DialogBoxParamW(win32::Module(instance), MAKEINTRESOURCEW(id), win32::Hwnd(owner),
                         win32::FunctionCast<DLGPROC>(proc), initParam);
}

bool EndDialog(Window dialog, std::intptr_t result) {
  return ::EndDialog(win32::Hwnd(dialog), result) != FALSE;
}

Window GetDlgItem(Window dialog, int id) {
  return win32::FromHwnd(::GetDlgItem(win32::Hwnd(dialog), id));
}

bool CheckDlgButton(Window dialog, int id, std::uint32_t state) {
  return ::CheckDlgButton(win32::Hwnd(dialog), id, state) != FALSE;
}

std::uint32_t IsDlgButtonChecked(Window dialog, int id) {
  return ::IsDlgButtonChecked(win32::Hwnd(dialog), id);
}

bool SetDlgItemText(Window dialog, int id, const Char* text) {
  return SetDlgItemTextW(win32::Hwnd(dialog), id, win32::Wide(text)) != FALSE;
}

int GetDlgItemText(Window dialog, int id, Char* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) return 0;
  // Leaves an empty string even when the system writes nothing, as for a control that does not
  // exist.
  buffer[0] = 0;
  return static_cast<int>(GetDlgItemTextW(win32::Hwnd(dialog), id, win32::Wide(buffer), chars));
}

// The system's answer: whether the window was disabled before.
bool EnableWindow(Window window, bool enable) {
  return ::EnableWindow(win32::Hwnd(window), enable) != FALSE;
}

bool IsWindowEnabled(Window window) {
  return ::IsWindowEnabled(win32::Hwnd(window)) != FALSE;
}

// True when the window has the keyboard focus afterwards.
bool SetFocus(Window window) {
  ::SetFocus(win32::Hwnd(window));
  // Asks for the focus, since the system's SetFocus returns the previous holder. Without the first
  // test, kNoWindow would count as a success whenever no window of this thread has the focus.
  return window != kNoWindow && ::GetFocus() == win32::Hwnd(window);
}

}  // namespace plat
