#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool CloseHandle(Handle handle) {
  if (handle == 0 || handle == kInvalidHandle) return false;
  return ::CloseHandle(win32::Kernel(handle)) != FALSE;
}

}  // namespace plat
