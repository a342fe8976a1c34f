/*
 * Deletes the file a handheld path names; a path HandheldPath cannot convert fails before the disk
 * is touched.
 */
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/handheld_path.h"

namespace plat {

bool DeleteFile(const Char* path) {
  wchar_t full[1024];
  if (path == nullptr || !win32::HandheldPath(path, full, 1024)) return false;
  return DeleteFileW(full) != FALSE;
}

}  // namespace plat
