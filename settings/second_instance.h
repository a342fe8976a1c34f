// A second start of the settings program while one runs: the running one is brought to the front, and the
// second ends without taking the keyboard from it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Sent by a second start to the running program's windows, or posted to them when the program is too busy to
// answer in time: show the sheet again if it is hidden, and bring it to the front. The sheet answers 1.
inline constexpr std::uint32_t WM_SHOW_SETTINGS = 0x433;

// True when another instance of this program has its windows: it has been asked to show its sheet and is
// brought to the front, and the caller is to end without touching the keyboard, the registry or the port.
bool BringRunningInstanceForward();

// For a start that could not take the program's life object. Another instance that holds it is still in its
// start-up wait, before it has any window: this start waits up to about 2 s for that window and brings it
// forward, and sets *secondInstance; the caller ends without touching the keyboard. Should the other instance
// end meanwhile, this start takes the object, returned, and goes on as the only one. 0 with *secondInstance
// false when nobody holds the object (it could not be made): the start goes on without it.
plat::Handle TakeLifeObjectAfterFirstInstance(bool* secondInstance);
