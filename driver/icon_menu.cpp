#include "driver/icon_menu.h"

#include "driver/desktop_hold.h"
#include "driver/driver_window.h"
#include "driver/keyboard_state_icon.h"
#include "driver/resource_ids.h"

namespace {

std::int32_t SignedWord(std::uintptr_t word) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word & 0xFFFF));
}

void ShowIconMenu(plat::WParam anchor) {
  const bool paused = (g_nDesktopHolds.load() & HOLD_PAUSED_BY_USER) != 0;
  const plat::MenuItem items[] = {
      {IDM_ICON_SETTINGS, u"Settings"},
      {IDM_ICON_PAUSE, paused ? u"Resume keyboard" : u"Pause keyboard"},
      {0, nullptr},
      {IDM_ICON_EXIT, u"Exit"},
  };
  const std::uint32_t command =
      plat::ShowPopupMenu(g_hDriverWindow, SignedWord(anchor), SignedWord(anchor >> 16), items,
                          sizeof items / sizeof items[0], IDM_ICON_SETTINGS);
  switch (command) {
    case IDM_ICON_SETTINGS:
      StartSettingsProgram();
      break;
    case IDM_ICON_PAUSE:
      // Read again: the menu's own loop may have run a pause that came meanwhile.
      SetDesktopHold(HOLD_PAUSED_BY_USER, (g_nDesktopHolds.load() & HOLD_PAUSED_BY_USER) == 0);
      break;
    case IDM_ICON_EXIT:
      // The driver's own end, as by its OK command.
      plat::PostMessage(g_hDriverWindow, plat::MSG_COMMAND, plat::ID_OK, 0);
      break;
    default:
      break;
  }
}

}  // namespace

void StartSettingsProgram() {
  plat::ShellExecute(u"open", u"\\Windows\\NimbraKB.exe", nullptr, nullptr, plat::SHOW_NORMAL);
}

void OnNotifyIconEvent(plat::WParam wParam, plat::LParam lParam) {
  const auto word = static_cast<std::uintptr_t>(lParam);
  if (((word >> 16) & 0xFFFF) != KEYBOARD_ICON_ID) {
    return;
  }
  switch (word & 0xFFFF) {
    case plat::ICON_EVENT_SELECT:
    case plat::ICON_EVENT_KEY_SELECT:
      StartSettingsProgram();
      break;
    case plat::ICON_EVENT_CONTEXT_MENU:
      ShowIconMenu(wParam);
      break;
    default:
      break;
  }
}
