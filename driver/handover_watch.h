// The driver's side of the keyboard handover, both ways: when the settings program raises the handover
// flag, the driver lets go of the serial port and its worker threads and keeps only its hidden window; when
// that program lets go of the keyboard again (it lowers the flag, or ends in any way, also killed), the
// driver takes the keyboard back, unless the user has switched the keyboard off. A port that fails under
// the reader (the device went away) is waited for and taken again when it returns.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

extern plat::Handle g_hWatchThread;

// The watcher's wake-up: set by the system at a change of the handover key, by the reader when the port
// fails, and by the driver window when a new start of the driver asks for the keyboard back. 0 when it
// could not be made: the watcher then looks every WATCH_FALLBACK_POLL_MS instead.
extern std::atomic<plat::Handle> g_hWatchWake;

// Posted to the driver's window by a start of the driver that found it running: take the keyboard back if
// nobody reads it and the user has not switched it off.
inline constexpr std::uint32_t WM_TAKE_KEYBOARD_BACK = 0x8001;

// Posted to the driver's window by the watcher when the port has been gone for WATCH_LOST_PORT_TELL_MS: the
// window's thread tells the user, while the watcher goes on trying the port.
inline constexpr std::uint32_t WM_PORT_STILL_GONE = 0x8002;

// While the port is gone, how often the watcher tries to open it again.
inline constexpr std::uint32_t WATCH_LOST_PORT_RETRY_MS = 500;
inline constexpr std::uint32_t WATCH_FALLBACK_POLL_MS = 550;
// A port gone this long is no longer a cable being put back: the user is told once.
inline constexpr std::uint32_t WATCH_LOST_PORT_TELL_MS = 60000;

// Whether a settings program is alive now (it holds its life object).
bool SettingsProgramAlive();

// Opens, configures and pulses the port, and starts the output and reader threads: the keyboard read again.
// False, with the port closed again, when the port cannot be had.
bool TakeKeyboard();

// Thread entry. Started by the driver's start-up with the keyboard taken, or released when a settings
// program was alive at the start. Lowers the handover flag when it holds the keyboard (creating the key on
// a fresh device), then waits for changes and hands the keyboard over in either direction, for the whole
// life of the driver. Ends at once only when the key can be neither opened nor created.
std::uint32_t HandoverWatchThread();
