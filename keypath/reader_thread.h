// The receive loop: waits on the keyboard's port and hands every received byte to the decoder.
#pragma once

#include <cstdint>

// Thread entry. Creates the backlight event, then serves g_hComPort until the port is closed.
std::uint32_t ReaderThread();

// The keyboard's own control bytes, never decoded.
inline constexpr std::uint8_t KBD_CONTROL_SOUND = 0x55;  // plays the keyboard sound
inline constexpr std::uint8_t KBD_CONTROL_IGNORE = 0xD5;

// The one-byte receive buffer: every read of the port lands here.
extern std::uint8_t g_nRxByte;
