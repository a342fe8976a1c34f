// The key decoder: one keyboard byte at a time, with the modifier state machine.
#pragma once

#include <cstdint>

// Decodes byte b: updates the modifier state, makes a key pending for the output thread or acts at once.
// The caller holds g_csKeyState, and wakes the output thread (WakeOutputThread) when a key is owed its
// first typing, and once it has decoded what arrived.
void DecodeKeyByte(std::uint8_t b);
