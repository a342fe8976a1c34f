// A window that the driver's keys cannot reach: the system gives a window of a program at a higher
// integrity level (one run as administrator) no input that a plain program injects or posts, and says
// nothing. The driver looks when the window in front changes, never per key: it lifts what it holds down
// before the keys go there, and tells the user once per such window.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The driver's own integrity level, read at the first change; INTEGRITY_UNKNOWN until then.
extern std::uint32_t g_nOwnIntegrity;

// The window's thread, on plat::MSG_FOREGROUND_CHANGED.
void OnForegroundChanged(plat::Window window);

// Lifts every key that the driver holds down, so that none stays down in the window that was in front and
// none goes down in the one that cannot be reached. Filled in by the key path's owner.
void LiftKeysBeforeUnreachableWindow();

// Returns this file's g_ variables to their values at process start (the windows told of forgotten).
void ResetUnreachableWindowState();
