// Private to the Windows backend: the handheld's serial port names ("COM1:") as desktop device paths.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace win32 {

// Writes the desktop name of `name` into `out` (terminated). "COMn:" with one to three digits becomes the
// device path "\\.\COMn", which the desktop opens for every port number (a plain "COMn" reaches only 1 to
// 9); any other name is copied unchanged. "COM1:", the port of the handheld's keyboard, is the desktop port
// that the emulation settings name (SerialPort, emulation_store.h), COM1 when they name none, since a
// desktop's serial adapter is often COM3 or higher. False when `name` is null, the setting names no serial
// port, or the result does not fit.
bool DesktopSerialPortName(const plat::Char* name, wchar_t* out, std::size_t outChars);

}  // namespace win32
