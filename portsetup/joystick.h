// The joystick routine of the handheld maker's utility library, present on some models only.
#pragma once

#include <cstdint>

// Hands `value` to the maker's library, except on the one model that must not be told (the driver passes 0;
// the settings program 0 when it takes the keyboard into use and 1 when it lets go of it).
void LockJoystick(std::uint32_t value);
