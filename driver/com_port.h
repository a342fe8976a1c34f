// Opening and configuring the keyboard's serial port, and the RTS pulse. The settings program links the
// same routines for its own copy of the port.
#pragma once

#include "platform/platform.h"

// The line settings as last prepared for the port; the RTS pulse edits and applies this record again.
extern plat::LineSettings g_dcbComPort;

// Opens the named port into g_hComPort and configures it; false when it cannot be opened or configured.
bool OpenComPort(const plat::Char* portName);

// Puts the open port in g_hComPort into the keyboard's line settings and time-outs; failures are shown to
// the user in a message box owned by `owner` (kNoWindow in the driver).
bool ConfigureComPort(plat::Window owner);

// Closes a port handle; false for kInvalidHandle. The caller marks its own variable closed.
bool CloseComPort(plat::Handle port);

// Drops RTS and raises it again on g_hComPort; a failure is shown in a message box owned by the given window.
void PulseRts(plat::Window messageBoxOwner);
