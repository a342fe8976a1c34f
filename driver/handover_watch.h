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

// The watcher's wake-up: set by the reader when the port fails, and by the driver window when a new start of
// the driver asks for the keyboard back. 0 when it could not be made: the watcher then looks every
// WATCH_FALLBACK_POLL_MS instead.
extern std::atomic<plat::Handle> g_hWatchWake;
// Set by the system at a change of the handover key (armed by the watcher, once per change).
extern std::atomic<plat::Handle> g_hHandoverChange;

// Whoever opens, configures, pulses, releases or takes back the port holds this: the watcher, and the window
// at WM_RECONFIGURE and at the shutdown. Taken before g_csKeyState, never while a box is shown.
extern plat::Lock g_csPortOwner;

// How the driver's start found the port: open (the watcher starts with the keyboard read), left to a settings
// program starting up, or absent (a USB adapter not plugged in yet: waited for as for a lost port).
// A port that opens but refuses its set-up (an adapter still starting, or a port name that the system maps to
// another device until the adapter is there) and the key path that could not be started (no thread) are
// tried again by the watcher as well; what failed is in g_sStartTrouble, told after the same minute.
// A start while the desktop holds the keyboard (a session away from the console) leaves the port alone.
enum class DriverStart { PortOpen, LeftToSettings, PortAbsent, PortRefused, KeyPathFailed, Held };
extern DriverStart g_driverStart;
extern const plat::Char* g_sStartTrouble;

// Posted to the driver's window by a start of the driver that found it running: take the keyboard back if
// nobody reads it and the user has not switched it off.
inline constexpr std::uint32_t WM_TAKE_KEYBOARD_BACK = 0x8001;

// Posted to the driver's window by the watcher when the keyboard could not be had for
// WATCH_LOST_PORT_TELL_MS: the window's thread tells the user, while the watcher goes on trying. The text
// that says why is in g_sPortTrouble, set before the message is posted.
inline constexpr std::uint32_t WM_PORT_STILL_GONE = 0x8002;
extern std::atomic<const plat::Char*> g_sPortTrouble;

// While the port is gone, how often the watcher tries to open it again.
inline constexpr std::uint32_t WATCH_LOST_PORT_RETRY_MS = 500;
// Without a wake-up event, or while the change notification cannot be armed: at most one look a second.
inline constexpr std::uint32_t WATCH_FALLBACK_POLL_MS = 1000;
// A port gone this long is no longer a cable being put back: the user is told once.
inline constexpr std::uint32_t WATCH_LOST_PORT_TELL_MS = 60000;

// Whether a settings program is alive now (it holds its life object).
bool SettingsProgramAlive();

// Opens, configures and pulses the port, and starts the key path: the keyboard read again. nullptr when done;
// else the port is closed again and the result says why: kOpenFailed (the port is absent or held by another
// program), or the text that tells the user what failed.
const plat::Char* TakeKeyboard();

// Returns this file's g_ variables to their values at process start.
void ResetHandoverWatchState();

// Prepares what the watcher and the window share; before either runs.
void InitHandoverWatch();

// Puts the state that g_driverStart and the desktop's holds give into the icon's tip before the icon is
// shown, so that its first tip is true: a start at a locked screen never says "reading", even for a moment.
void ReportStartState();

// Thread entry, started by the driver's start-up as g_driverStart says. Lowers the handover flag when it
// holds the keyboard (creating the key on a fresh device), then waits for changes and hands the keyboard
// over in either direction, for the whole life of the driver. Ends at once only when the key can be neither
// opened nor created.
std::uint32_t HandoverWatchThread();
