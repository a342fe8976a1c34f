// The settings program's own copy of the keyboard reader: while the keyboard is enabled on the Settings
// page, the program opens the port itself and runs the key path's reader thread on it.
#pragma once

#include "platform/platform.h"

// Opens and configures the port and starts the key path (reader and output threads); false after showing the
// user why not. On failure no port stays open: g_hComPort is kInvalidHandle already while the box is shown.
bool StartEmbeddedReader(const plat::Char* portName);

// How an attempt to start the reader ended.
enum class ReaderStart { Running, PortTaken, Failed };

// As StartEmbeddedReader, except that a port that cannot be opened is not shown: the driver may not have
// let go of it yet, and the caller may try again. The other failures are shown as there; with `quietly`,
// they are not shown either but put there, for a caller that waits for a lost port and tells the user later.
ReaderStart TryStartEmbeddedReader(const plat::Char* portName, const plat::Char** quietly = nullptr);

// Stops the key path (StopKeyPath): what was pressed before is typed or dropped, never after, every key is
// lifted, the decoder starts fresh, and the port is closed. A worker still running after the end's wait
// keeps its handle, and the next stop or start ends it before anything starts.
void StopEmbeddedReader();

// Ends what is left of the key path after a stop whose worker could not be ended then; true when nothing of
// it runs any more.
bool StopEmbeddedOutput();
