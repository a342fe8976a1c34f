// Libraries are loaded from the system folder and the program's own folder only. A bare name given to
// LoadLibraryW is also looked for in the current directory and along PATH, so any folder there could
// supply the maker's library, and its code would run in the driver.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

Handle LoadLibrary(const Char* fileName) {
  if (fileName == nullptr) return 0;
  HMODULE library = LoadLibraryExW(win32::Wide(fileName), nullptr,
                                   LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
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
