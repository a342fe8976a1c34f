// What the desktop around the driver says about typing: the desktop's reasons
// (portsetup/desktop_hold_reasons.h) and the user's own pause. Each is a bit of one set, written by the
// driver window's thread as the desktop's messages and the icon's menu arrive; the watcher releases the
// keyboard while any bit is set and takes it back when the last one clears.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"
#include "portsetup/desktop_hold_reasons.h"

// The driver's own reason beside the desktop's: the icon menu's "Pause keyboard".
inline constexpr std::uint32_t HOLD_PAUSED_BY_USER = 8;
static_assert((HOLD_PAUSED_BY_USER & (HOLD_SCREEN_LOCKED | HOLD_CONSOLE_AWAY | HOLD_ASLEEP)) == 0);

// The reasons that hold the keyboard now; 0 when the desktop lets it type.
extern std::atomic<std::uint32_t> g_nDesktopHolds;

// Returns this file's g_ variables to their values at process start.
void ResetDesktopHoldState();

// Sets or clears a reason; the watcher is woken when the set changed.
void SetDesktopHold(std::uint32_t hold, bool on);

// The window's answers to the desktop's messages (plat::MSG_SESSION_CHANGE, plat::MSG_POWER).
void OnSessionChange(plat::WParam code);
void OnPowerChange(plat::WParam code);

// At the start: a driver started in a session away from the console (a remote one, or a user switched
// away) leaves the keyboard to the session at the console, and one started at a locked screen reads nothing
// until the unlock.
void TakeSessionStateAtStart();
