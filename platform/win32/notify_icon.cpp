// The notification area: one icon per window and id, with the version 4 behaviour (the click messages carry
// the icon id and the menu's place), its tip shown as the standard tip, balloons that respect the user's
// quiet time, and a pop-up menu shown as the shell's documentation asks for an icon's menu.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

static_assert(ICON_EVENT_SELECT == NIN_SELECT && ICON_EVENT_KEY_SELECT == NIN_KEYSELECT &&
              ICON_EVENT_CONTEXT_MENU == WM_CONTEXTMENU && ICON_EVENT_BALLOON_CLICK == NIN_BALLOONUSERCLICK);
static_assert(MSG_NOTIFY_ICON >= WM_APP && MSG_NOTIFY_ICON < 0xC000);

namespace {

template <std::size_t N>
void CopyCut(WCHAR (&to)[N], const Char* from) {
  std::size_t i = 0;
  for (; from != nullptr && from[i] != 0 && i + 1 < N; ++i) {
    to[i] = static_cast<WCHAR>(from[i]);
  }
  to[i] = 0;
}

NOTIFYICONDATAW IconData(Window window, std::uint32_t id) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = win32::Hwnd(window);
  data.uID = id;
  return data;
}

}  // namespace

bool HasNotificationArea() {
  return true;
}

bool AddNotifyIcon(Window window, std::uint32_t id, Handle icon, const Char* tip) {
  NOTIFYICONDATAW data = IconData(window, id);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = MSG_NOTIFY_ICON;
  data.hIcon = reinterpret_cast<HICON>(icon);
  CopyCut(data.szTip, tip);
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  if (!Shell_NotifyIconW(NIM_SETVERSION, &data)) {
    // Without version 4 the click messages would not say what this layer promises: no icon rather than one
    // that answers wrongly.
    Shell_NotifyIconW(NIM_DELETE, &data);
    return false;
  }
  return true;
}

bool SetNotifyIconTip(Window window, std::uint32_t id, const Char* tip) {
  NOTIFYICONDATAW data = IconData(window, id);
  data.uFlags = NIF_TIP | NIF_SHOWTIP;
  CopyCut(data.szTip, tip);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool ShowNotifyIconBalloon(Window window, std::uint32_t id, const Char* title, const Char* text) {
  NOTIFYICONDATAW data = IconData(window, id);
  data.uFlags = NIF_INFO | NIF_SHOWTIP;
  data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
  CopyCut(data.szInfoTitle, title);
  CopyCut(data.szInfo, text);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool RemoveNotifyIcon(Window window, std::uint32_t id) {
  NOTIFYICONDATAW data = IconData(window, id);
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

std::uint32_t TaskbarCreatedMessage() {
  return RegisterWindowMessageW(L"TaskbarCreated");
}

// The owner comes to the front before the menu, and gets a message of no meaning after it, or the menu
// would not close at a click elsewhere and would not open a second time at once.
std::uint32_t ShowPopupMenu(Window owner, std::int32_t x, std::int32_t y, const MenuItem* items,
                            std::uint32_t count, std::uint32_t defaultCommand) {
  if (items == nullptr || count == 0) return 0;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const bool separator = items[i].command == 0;
    AppendMenuW(menu, separator ? MF_SEPARATOR : MF_STRING, items[i].command,
                separator ? nullptr : win32::Wide(items[i].text));
  }
  if (defaultCommand != 0) SetMenuDefaultItem(menu, defaultCommand, FALSE);
  const HWND hwnd = win32::Hwnd(owner);
  SetForegroundWindow(hwnd);
  UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  // Above the point when it lies in the lower half of its screen (a taskbar at the bottom), else below it.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  const POINT point{x, y};
  const bool upperHalf = GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor) &&
                         y < (monitor.rcWork.top + monitor.rcWork.bottom) / 2;
  align |= upperHalf ? TPM_TOPALIGN : TPM_BOTTOMALIGN;
  const BOOL chosen =
      TrackPopupMenuEx(menu, align | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y, hwnd, nullptr);
  PostMessageW(hwnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return chosen > 0 ? static_cast<std::uint32_t>(chosen) : 0;
}

}  // namespace plat
