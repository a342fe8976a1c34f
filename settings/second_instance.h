// A second start of the settings program while one runs: the running one is brought to the front, and the
// second ends without taking the keyboard from it.
#pragma once

#include <cstdint>

// Sent by a second start to the running program's windows: show the sheet again if it is hidden. The sheet
// answers 1.
inline constexpr std::uint32_t WM_SHOW_SETTINGS = 0x433;

// True when another instance of this program has its windows: it has been asked to show its sheet and is
// brought to the front, and the caller is to end without touching the keyboard, the registry or the port.
bool BringRunningInstanceForward();
