// Private to the Windows backend: closing a serial port that another thread may be using right now.
#pragma once

#include "platform/win32/win32_system.h"

namespace win32 {

// When `handle` is a port that plat::OpenSerialPort opened: cancels every operation pending on it (a wait
// in another thread ends and reports failure), makes every later operation through it fail, and closes it
// once the last operation in progress has returned, so that no operation ever uses a closed handle or one
// that the system has given to something else since. False when `handle` is not such a port.
bool CloseSerialPort(HANDLE handle);

}  // namespace win32
