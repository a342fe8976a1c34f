#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

Handle LoadLibrary(const Char* fileName) {
  if (fileName == nullptr) return 0;
  HMODULE library = LoadLibraryW(win32::Wide(fileName));
  return library == nullptr ? 0 : reinterpret_cast<Handle>(library);
}

LibraryProc GetLibraryExport(Handle library, const char* name) {
  if (library == 0 || name == nullptr) return nullptr;
  FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
  return address == nullptr ? nullptr : win32::FunctionCast<LibraryProc>(address);
}

bool FreeLibrary(Handle library) {
  if (library == 0) return false;
  return ::FreeLibrary(reinterpret_cast<HMODULE>(library)) != FALSE;
}

}  // namespace plat
