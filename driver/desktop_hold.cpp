#include "driver/desktop_hold.h"

#include "driver/handover_watch.h"

std::atomic<std::uint32_t> g_nDesktopHolds{0};

void ResetDesktopHoldState() {
  g_nDesktopHolds = 0;
}

void SetDesktopHold(std::uint32_t hold, bool on) {
  const std::uint32_t before = on ? g_nDesktopHolds.fetch_or(hold) : g_nDesktopHolds.fetch_and(~hold);
  const bool changed = ((before & hold) != 0) != on;
  if (const plat::Handle wake = g_hWatchWake; changed && wake != 0) {
    plat::SetEvent(wake);
  }
}

// A locked screen stops the keyboard whatever the console does; the keyboard at the machine belongs to the
// session that has the console, so a session used from another machine (or from none) leaves it alone.
void OnSessionChange(plat::WParam code) {
  switch (code) {
    case plat::SESSION_LOCK:
      SetDesktopHold(HOLD_SCREEN_LOCKED, true);
      break;
    case plat::SESSION_UNLOCK:
      SetDesktopHold(HOLD_SCREEN_LOCKED, false);
      break;
    case plat::SESSION_CONSOLE_DISCONNECT:
    case plat::SESSION_REMOTE_CONNECT:
    case plat::SESSION_REMOTE_DISCONNECT:
      SetDesktopHold(HOLD_CONSOLE_AWAY, true);
      break;
    case plat::SESSION_CONSOLE_CONNECT:
      SetDesktopHold(HOLD_CONSOLE_AWAY, false);
      break;
    default:
      break;
  }
}

void OnPowerChange(plat::WParam code) {
  switch (code) {
    case plat::POWER_SUSPEND:
      SetDesktopHold(HOLD_ASLEEP, true);
      break;
    case plat::POWER_RESUME_AUTOMATIC:
    case plat::POWER_RESUME_BY_USER:
      SetDesktopHold(HOLD_ASLEEP, false);
      break;
    default:
      break;
  }
}

void TakeConsoleStateAtStart() {
  if (!plat::SessionAtConsole()) {
    SetDesktopHold(HOLD_CONSOLE_AWAY, true);
  }
}
