#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool DeleteFile(const Char* path) {
  if (path == nullptr) return false;
  return DeleteFileW(win32::Wide(path)) != FALSE;
}

}  // namespace plat
