// Private to the Windows backend: reading the session's lock from the extended session information, kept
// apart so that its rule can be checked with every system version, not only the one the test runs on.
#pragma once

#include "platform/win32/win32_system.h"

namespace win32 {

// The SessionFlags of the extended session information (level 1), as the system numbers them.
inline constexpr LONG kSessionStateLock = 0;
inline constexpr LONG kSessionStateUnlock = 1;
inline constexpr LONG kSessionStateUnknown = -1;

// Whether `flags`, read on a system of that version, says the session is locked. Windows 7 and Server 2008 R2
// (6.1) report the two states the wrong way round, as Microsoft documents; every other value, and a version
// that could not be read (0.0), says "not locked".
bool SessionFlagsSayLocked(LONG flags, DWORD majorVersion, DWORD minorVersion);

}  // namespace win32
