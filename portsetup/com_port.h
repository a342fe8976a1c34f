// The keyboard's serial port as both programs use it: opening and configuring it, closing it, and the RTS
// pulse on WM_RECONFIGURE. The driver and the settings program each run these on their own g_hComPort.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Sent from outside to the driver window and to the settings program's sheet: pulse the port's RTS line.
inline constexpr std::uint32_t WM_RECONFIGURE = 0x432;

// The line settings as last prepared for the port; the RTS pulse edits and applies this record again.
extern plat::LineSettings g_dcbComPort;

// How many of the program's error boxes are shown now. A box's message loop hands a further WM_RECONFIGURE
// to its window at once, and a failed pulse would stack a box of its own on it.
extern int g_nErrorBoxesShown;

// Opens the named port into g_hComPort and configures it; false when it cannot be opened or configured. A
// configuration failure is shown in a message box without owner, after the port has been closed again
// (g_hComPort -1), so that the box never holds it.
bool OpenComPort(const plat::Char* portName);

// The same without any box: nullptr when the port is open and configured; else the port is closed again and
// the result says what failed (kOpenFailed, or the text of the configuration failure).
inline constexpr const plat::Char* kOpenFailed = u"";
// Whether a result of OpenComPortQuietly says that the port could not be opened. By its text, not its
// address: each file may hold its own copy of the empty text.
inline bool PortOpenFailed(const plat::Char* failure) {
  return failure != nullptr && failure[0] == 0;
}
const plat::Char* OpenComPortQuietly(const plat::Char* portName);

// Puts the open port in g_hComPort into the keyboard's line settings and time-outs. nullptr when done, else
// the text that tells the user what failed: showing it is the caller's, who may first let go of the port.
const plat::Char* ConfigureComPort();

// Closes a port handle; false for kInvalidHandle. The caller marks its own variable closed.
bool CloseComPort(plat::Handle port);

// Returns this file's g_ variables to their values at process start.
void ResetComPortState();

// The error box of the port's failures: caption "Error", an OK button, owned by `owner` (or by none).
void ShowPortError(plat::Window owner, const plat::Char* text);

// Drops RTS and raises it again on g_hComPort, without any box; false when the port refused the settings.
bool ApplyRtsPulse();

// Drops RTS and raises it again on g_hComPort. False when the port would not take the settings, which a
// message box owned by `messageBoxOwner` tells the user; while any error box of the program is shown, a
// pulse does nothing and yields false.
bool PulseRts(plat::Window messageBoxOwner);
