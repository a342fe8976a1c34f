// The handheld has one file system whose root is "\"; on the desktop that root is the system drive.
#pragma once

#include "platform/platform.h"

namespace win32 {

// Turns a rooted handheld path ("\Windows\...") into the same path on the system drive ("C:\Windows\..."), so
// it names the same file whatever the process's current drive is. Other paths are copied unchanged. False
// when the result does not fit in `chars` characters.
bool HandheldPath(const plat::Char* path, wchar_t* out, unsigned chars);

}  // namespace win32
