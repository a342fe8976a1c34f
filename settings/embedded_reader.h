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
// port at the end of its current pass and ends by itself, unless its owner ends it first. A reader still
// running after the end's wait keeps its handle, and the next start ends it before anything starts.
void StopEmbeddedReader();

// Ends the output thread under the key-state lock (it is ended only there, so that it never stops inside a
// locked section of its own), lifts the keys it left down between a press and its release, and forgets its
// handle. False when it still runs after the end's wait: nothing is lifted or closed, and the handle stays,
// so that the next stop or start ends it and lifts its keys then.
bool StopEmbeddedOutput();
