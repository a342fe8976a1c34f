#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool RegisterWindowClass(const WindowClass* windowClass) {
  if (windowClass == nullptr || windowClass->windowProc == nullptr || windowClass->className == nullptr) {
    return false;
  }
  WNDCLASSW system{};
  system.style = windowClass->style;
  system.lpfnWndProc = win32::FunctionCast<WNDPROC>(windowClass->windowProc);
  system.cbClsExtra = windowClass->classExtraBytes;
  system.cbWndExtra = windowClass->windowExtraBytes;
  system.hInstance = win32::Module(windowClass->instance);
  system.hIcon = reinterpret_cast<HICON>(windowClass->icon);
  system.hCursor = reinterpret_cast<HCURSOR>(windowClass->cursor);
  system.hbrBackground = reinterpret_cast<HBRUSH>(windowClass->background);
  system.lpszMenuName = win32::Wide(windowClass->menuName);
  system.lpszClassName = win32::Wide(windowClass->className);
  return RegisterClassW(&system) != 0;
}

Window CreateWindow(std::uint32_t exStyle, const Char* className, const Char* title, std::uint32_t style,
                    std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Window parent,
                    Handle menu, Instance instance, void* createParam) {
  win32::EnsureCommonControls();
  return win32::FromHwnd(CreateWindowExW(exStyle, win32::Wide(className), win32::Wide(title), style, x, y,
                                         width, height, win32::Hwnd(parent), reinterpret_cast<HMENU>(menu),
                                         win32::Module(instance), createParam));
}

bool DestroyWindow(Window window) {
  return ::DestroyWindow(win32::Hwnd(window)) != FALSE;
}

// The system's answer: whether the window was visible before.
bool ShowWindow(Window window, int showCommand) {
  return ::ShowWindow(win32::Hwnd(window), showCommand) != FALSE;
}

bool UpdateWindow(Window window) {
  return ::UpdateWindow(win32::Hwnd(window)) != FALSE;
}

bool IsWindowVisible(Window window) {
  return ::IsWindowVisible(win32::Hwnd(window)) != FALSE;
}

Window FindWindow(const Char* className, const Char* title) {
  return win32::FromHwnd(FindWindowW(win32::Wide(className), win32::Wide(title)));
}

Window GetForegroundWindow() {
  return win32::FromHwnd(::GetForegroundWindow());
}

Window GetActiveWindow() {
  return win32::FromHwnd(::GetActiveWindow());
}

int GetWindowText(Window window, Char* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) return 0;
  buffer[0] = 0;
  if (window == kNoWindow) return 0;
  // Read from the window itself, never by WM_GETTEXT: for a window of this process GetWindowTextW sends
  // that message and waits for the window's thread, which may be the very thread that is ending this one.
  // The callers read top-level titles only, which the window keeps itself.
  return InternalGetWindowText(win32::Hwnd(window), win32::Wide(buffer), chars);
}

bool SetWindowText(Window window, const Char* text) {
  return SetWindowTextW(win32::Hwnd(window), win32::Wide(text)) != FALSE;
}

}  // namespace plat
