// The settings program's own copy of the keyboard reader: while the keyboard is enabled on the Settings
// page, the program opens the port itself and runs the key path's reader thread on it.
#pragma once

#include "platform/platform.h"

// Opens and configures the port and starts the reader thread; false after showing the user why not. On
// failure no port stays open: g_hComPort is kInvalidHandle already while the box is shown.
bool StartEmbeddedReader(const plat::Char* portName);

// How an attempt to start the reader ended.
enum class ReaderStart { Running, PortTaken, Failed };

// As StartEmbeddedReader, except that a port that cannot be opened is not shown: the driver may not have
// let go of it yet, and the caller may try again. The other failures are shown as there.
ReaderStart TryStartEmbeddedReader(const plat::Char* portName);

// Closes the port and ends the reader thread, under the key-state lock. The output thread sees the closed
// port at the end of its current pass and ends by itself, unless its owner ends it first.
void StopEmbeddedReader();
