// The receive loop: waits on the keyboard's port and hands every received byte to the decoder.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// Thread entry. Creates the backlight event, then serves g_hComPort until the port is closed.
std::uint32_t ReaderThread();

// The keyboard's own control bytes, never decoded.
inline constexpr std::uint8_t KBD_CONTROL_SOUND = 0x55;  // plays the keyboard sound
inline constexpr std::uint8_t KBD_CONTROL_IGNORE = 0xD5;

// The one-byte receive buffer: every read of the port lands here.
extern std::uint8_t g_nRxByte;

// Set (under g_csKeyState) when the reader's wait failed while nobody had closed the port: the device went
// away under it. The reader then ends and sets g_hPortFailedWake, when a program gave one, so that whoever
// owns the port can let go of it and wait for its return. Cleared by whoever opens the port again.
extern std::atomic<std::uint32_t> g_bPortFailed;
extern std::atomic<plat::Handle> g_hPortFailedWake;

// Set from the moment the reader takes received bytes from the port until it has decoded them all: a byte
// already read and not yet decoded (the reader waits for g_csKeyState) is still unread for the output thread,
// which must not repeat a key whose release may be that byte.
extern std::atomic<std::uint32_t> g_bReaderTakingInput;

// Whether the reader has input it has not decoded yet: bytes in the port, or bytes taken and not yet decoded.
bool ReaderHasUndecodedInput();

// Returns this file's g_ variables to their values at process start.
void ResetReaderState();
