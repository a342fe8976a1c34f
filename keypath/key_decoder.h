// The key decoder: one keyboard byte at a time, with the modifier state machine.
#pragma once

#include <cstdint>

// Decodes byte b: updates the modifier state, makes a key pending, and records in order what the output
// thread is to type (a key's first typing, or an action of the decoder's own, such as Tab or the Windows
// key of the Shift-and-Fn chord). It injects nothing itself. The caller holds g_csKeyState, and wakes the
// output thread (WakeOutputThread) when something was recorded, and once it has decoded what arrived.
void DecodeKeyByte(std::uint8_t b);
