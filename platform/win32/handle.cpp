/*
 * Closes a handle according to its kind. Local events come first, because they are tagged heap
 * pointers and not kernel handles.
 */
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/local_event.h"
#include "platform/win32/serial_port_close.h"
#include "platform/win32/thread_end.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool CloseHandle(Handle handle) {
  if (handle == 0 || handle == kInvalidHandle) return false;
  if (win32::LocalEvent* local = win32::AsLocalEvent(handle)) {
    win32::FreeLocalEvent(local);
    return true;
  }
  HANDLE system = win32::Kernel(handle);
  if (win32::CloseSerialPort(system)) return true;
  // Done before the close, after which the system may reuse the handle's value for another object.
  win32::ForgetThread(system);
  return ::CloseHandle(system) != FALSE;
}

}  // namespace plat
