// The desktop's reasons to stop the keyboard, for whichever program reads it: a locked screen, a session that
// has left the machine's console (a switch of user, a remote session), a machine going to sleep. Each is a
// bit of one set; while any is set the program lets go of the port and reads nothing, and when the last
// clears it opens the port afresh. The driver and the settings program keep their own set; they hear the same
// messages.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr std::uint32_t HOLD_SCREEN_LOCKED = 1;
inline constexpr std::uint32_t HOLD_CONSOLE_AWAY = 2;
inline constexpr std::uint32_t HOLD_ASLEEP = 4;

// What one desktop message does to the set: the reason it sets (`on`) or clears; `hold` 0 when it touches
// none.
struct DesktopHoldChange {
  std::uint32_t hold;
  bool on;
};

// The answers to plat::MSG_SESSION_CHANGE and plat::MSG_POWER, by their wParam.
DesktopHoldChange SessionHoldChange(plat::WParam code);
DesktopHoldChange PowerHoldChange(plat::WParam code);

// The set after the change.
std::uint32_t WithHoldChange(std::uint32_t holds, DesktopHoldChange change);

// What holds already when a program starts, as far as the system can be asked: a session away from the
// console, a locked screen (a program started into a locked session, by an installer for example, would read
// and type until the next lock). Sleep is never among them: nothing starts while the machine sleeps. Asked
// only once the program's window watches the desktop's events, so that a change after the look still reaches
// the window as a message.
std::uint32_t DesktopHoldsAtStart();
