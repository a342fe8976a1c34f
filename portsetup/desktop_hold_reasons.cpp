#include "portsetup/desktop_hold_reasons.h"

// A locked screen stops the keyboard whatever the console does; the keyboard at the machine belongs to the
// session that has the console, so a session used from another machine (or from none) leaves it alone.
DesktopHoldChange SessionHoldChange(plat::WParam code) {
  switch (code) {
    case plat::SESSION_LOCK:
      return {HOLD_SCREEN_LOCKED, true};
    case plat::SESSION_UNLOCK:
      return {HOLD_SCREEN_LOCKED, false};
    case plat::SESSION_CONSOLE_DISCONNECT:
    case plat::SESSION_REMOTE_CONNECT:
    case plat::SESSION_REMOTE_DISCONNECT:
      return {HOLD_CONSOLE_AWAY, true};
    case plat::SESSION_CONSOLE_CONNECT:
      return {HOLD_CONSOLE_AWAY, false};
    default:
      return {0, false};
  }
}

// The wake-up may come twice (automatic, then by the user): either one ends the sleep.
DesktopHoldChange PowerHoldChange(plat::WParam code) {
  switch (code) {
    case plat::POWER_SUSPEND:
      return {HOLD_ASLEEP, true};
    case plat::POWER_RESUME_AUTOMATIC:
    case plat::POWER_RESUME_BY_USER:
      return {HOLD_ASLEEP, false};
    default:
      return {0, false};
  }
}

std::uint32_t WithHoldChange(std::uint32_t holds, DesktopHoldChange change) {
  return change.on ? holds | change.hold : holds & ~change.hold;
}

std::uint32_t DesktopHoldsAtStart() {
  std::uint32_t holds = 0;
  if (!plat::SessionAtConsole()) {
    holds |= HOLD_CONSOLE_AWAY;
  }
  if (plat::SessionLocked()) {
    holds |= HOLD_SCREEN_LOCKED;
  }
  return holds;
}
