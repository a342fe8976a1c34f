// The driver's side of the keyboard handover: when the settings program raises the handover flag, the
// driver lets go of the serial port and its worker threads, and keeps only its hidden window.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern plat::Handle g_hWatchThread;

// Thread entry: lowers the handover flag (creating its key on a fresh device), polls it every 550 ms and
// releases the keyboard once it is raised. Ends at once only when the key can be neither opened nor created.
std::uint32_t HandoverWatchThread();
