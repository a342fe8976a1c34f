// The driver's side of the keyboard handover: when the settings program raises the handover flag, the
// driver lets go of the serial port and its worker threads, and keeps only its hidden window.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern plat::Handle g_hWatchThread;

// Thread entry: lowers the handover flag, polls it every 550 ms and releases the keyboard once it is raised.
// Ends at once, after creating the flag lowered, when the flag's key does not exist yet.
std::uint32_t HandoverWatchThread();
