// Private to the Windows backend: the handheld's serial port names ("COM1:") as desktop device paths.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace win32 {

// Writes the desktop name of `name` into `out` (terminated). "COMn:" with one to three digits becomes the
// device path "\\.\COMn", which the desktop opens for every port number (a plain "COMn" reaches only 1 to
// 9); any other name is copied unchanged. False when `name` is null or the result does not fit.
bool DesktopSerialPortName(const plat::Char* name, wchar_t* out, std::size_t outChars);

}  // namespace win32
