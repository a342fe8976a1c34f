// Desktop stand-in for the handheld shell's command bar: an empty toolbar control, a thin strip along the
// top edge of the parent's client area, with the caller's control identifier. The handheld's own styles
// that have no desktop meaning are left out: of the window style only the general window bits (child,
// visible, ...) are kept, of the control style only the toolbar's own bits (flat buttons, ...). The strip
// stays a few pixels high and does not follow the parent's size: nothing is ever put into it, and it must
// not cover the parent's own controls.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

constexpr int kStripHeight = 4;

}  // namespace

Window CreateCommandBar(Window parent, std::uint32_t controlStyle, std::uint32_t windowStyle,
                        std::uint32_t id) {
  HWND owner = win32::Hwnd(parent);
  if (!IsWindow(owner)) return kNoWindow;
  win32::EnsureCommonControls();
  RECT client{};
  GetClientRect(owner, &client);
  const DWORD style = (windowStyle & 0xFFFF0000u) | WS_CHILD | (controlStyle & 0xFFFFu) | CCS_NOPARENTALIGN |
                      CCS_NORESIZE | CCS_NODIVIDER;
  HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, client.right - client.left,
                             kStripHeight, owner, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)), nullptr);
  if (bar != nullptr) SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  return win32::FromHwnd(bar);
}

bool DestroyCommandBar(Window commandBar) {
  if (commandBar == kNoWindow) return false;
  return ::DestroyWindow(win32::Hwnd(commandBar)) != FALSE;
}

}  // namespace plat
