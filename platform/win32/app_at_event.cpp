// Desktop stand-in for the handheld's notification service, which starts a program when a system event
// happens. The registrations are kept where they can be read back, and nothing on the desktop acts on
// them: HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation\AppAtEvent (see emulation_store.h) holds one DWORD
// value per program, named by the program's path exactly as given, holding the event. A program has at
// most one registration here: registering it again replaces the event. Event 0 withdraws the program's
// registration; withdrawing a program that has none is a success, as there is then nothing left to do.
#include "platform/win32/win32_system.h"
#include "platform/platform.h"
#include "platform/win32/emulation_store.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool RunAppAtEvent(const Char* program, std::uint32_t event) {
  if (program == nullptr || program[0] == 0) return false;
  HKEY key;
  if (event == NOTIFY_EVENT_NONE) {
    const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey, 0, KEY_SET_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LSTATUS deleted = RegDeleteValueW(key, win32::Wide(program));
    RegCloseKey(key);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
  }
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD value = event;
  const LSTATUS written = RegSetValueExW(key, win32::Wide(program), 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

}  // namespace plat
