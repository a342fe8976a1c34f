// The desktop around the programs on the simulated system: sessions, the window in front and its program's
// integrity level, the notification area and pop-up menus.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/world.h"

namespace sim::detail {

struct PopupRec {
  PopupMenuInfo info;
  bool closed = false;
  std::uint32_t chosen = 0;
};

struct DesktopState {
  bool notificationArea = false;
  bool atConsole = true;
  bool locked = false;
  std::vector<plat::Window> watchers;  // windows that asked for desktop events
  plat::Window lastForeground = 0;
  std::map<plat::Window, std::uint32_t> integrity;  // windows whose program is not at the medium level
  std::vector<NotifyIconState> icons;
  std::vector<NotifyIconBalloon> balloons;
  std::shared_ptr<PopupRec> popup;
  std::map<std::u16string, std::u16string> portUserNames;  // by folded port name
};

}  // namespace sim::detail
