/*
 * Carries window messages between the program's own Message record and the system's MSG.
 * GetMessage fills the record from the calling thread's queue; TranslateAccelerator,
 * TranslateMessage and DispatchMessage rebuild an MSG from it through ToSystem, so a loop can hand
 * one record to them in turn. Translation has to come before dispatch and before the next
 * GetMessage, which can then fetch the WM_CHAR that a translated key press posts. Sending, posting
 * and subclassing go straight to the system's wide-character calls.
 */
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

// The message record has no cursor position; the position of the last message taken from the queue
// stands in, which is what the record was read with.
MSG ToSystem(const Message& message) {
  MSG system{};
  system.hwnd = win32::Hwnd(message.window);
  system.message = message.message;
  system.wParam = message.wParam;
  system.lParam = message.lParam;
  system.time = message.time;
  const DWORD position = GetMessagePos();
  // The halves are signed: left of the primary monitor x is negative, so a low word of 0xFFF6 must
  // become -10, not 65526.
  system.pt.x = static_cast<short>(LOWORD(position));
  system.pt.y = static_cast<short>(HIWORD(position));
  return system;
}

}  // namespace

LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  return SendMessageW(win32::Hwnd(window), message, wParam, lParam);
}

bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  return PostMessageW(win32::Hwnd(window), message, wParam, lParam) != FALSE;
}

LResult DefWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  return DefWindowProcW(win32::Hwnd(window), message, wParam, lParam);
}

WindowProc SubclassWindow(Window window, WindowProc proc) {
  if (proc == nullptr) return nullptr;
  // The previous procedure may be a special handle rather than a code address, so a subclass
  // passes messages on to it through CallWindowProc and does not call it directly.
  const LONG_PTR previous = SetWindowLongPtrW(win32::Hwnd(window), GWLP_WNDPROC,
                                              reinterpret_cast<LONG_PTR>(win32::FunctionCast<WNDPROC>(proc)));
  return previous == 0 ? nullptr : win32::FunctionCast<WindowProc>(reinterpret_cast<WNDPROC>(previous));
}

LResult CallWindowProc(WindowProc proc, Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (proc == nullptr) return 0;
  return CallWindowProcW(win32::FunctionCast<WNDPROC>(proc), win32::Hwnd(window), message, wParam, lParam);
}

// -1 only for a missing record: the loop `while (GetMessage(&m))` never meets it.
int GetMessage(Message* message) {
  if (message == nullptr) return -1;
  MSG system;
  const BOOL result = GetMessageW(&system, nullptr, 0, 0);
  if (result == -1) return -1;
  message->window = win32::FromHwnd(system.hwnd);
  message->message = system.message;
  message->wParam = system.wParam;
  message->lParam = system.lParam;
  message->time = system.time;
  // 0 stands for WM_QUIT and ends the caller's loop; the record is filled in by then, with the
  // exit code in wParam.
  return result;
}

bool TranslateAccelerator(Window window, Handle accelerators, Message* message) {
  if (message == nullptr || accelerators == 0) return false;
  MSG system = ToSystem(*message);
  return TranslateAcceleratorW(win32::Hwnd(window), reinterpret_cast<HACCEL>(accelerators), &system) != 0;
}

bool TranslateMessage(const Message* message) {
  if (message == nullptr) return false;
  const MSG system = ToSystem(*message);
  return ::TranslateMessage(&system) != FALSE;
}

LResult DispatchMessage(const Message* message) {
  if (message == nullptr) return 0;
  const MSG system = ToSystem(*message);
  return DispatchMessageW(&system);
}

void PostQuitMessage(int exitCode) {
  ::PostQuitMessage(exitCode);
}

}  // namespace plat
