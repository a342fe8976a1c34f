// Desktop stand-in for the handheld's notification service, which starts a program when a system event
// happens. The registrations are kept where they can be read back, and nothing on the desktop acts on
// them: under HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation\AppAtEvent (see emulation_store.h) one subkey
// per event, named by its number in decimal ("11" for the device wake-up), holds one string value per
// program registered for that event, named by and holding the program's path as given. A program may be
// registered for several events; registering a program again for the same event changes nothing. Event 0
// withdraws every registration of the program, which is a success also when it had none.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cwchar>
#include <string_view>

#include "platform/win32/emulation_store.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

// The event's subkey path: the store's key, a separator, the event number in decimal.
void EventKeyPath(std::uint32_t event, wchar_t* path) {
  std::size_t used = std::wcslen(win32::kAppAtEventKey);
  std::wmemcpy(path, win32::kAppAtEventKey, used);
  path[used++] = L'\\';
  wchar_t digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + event % 10);
    event /= 10;
  } while (event != 0);
  while (count > 0) path[used++] = digits[--count];
  path[used] = 0;
}

bool Register(const wchar_t* program, std::uint32_t event) {
  wchar_t path[64];
  static_assert(std::wstring_view(win32::kAppAtEventKey).size() + 1 + 10 + 1 <= sizeof path / sizeof path[0]);
  EventKeyPath(event, path);
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const DWORD bytes = static_cast<DWORD>((std::wcslen(program) + 1) * sizeof(wchar_t));
  const LSTATUS written =
      RegSetValueExW(key, program, 0, REG_SZ, reinterpret_cast<const BYTE*>(program), bytes);
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

bool WithdrawEverywhere(const wchar_t* program) {
  HKEY events;
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey, 0, KEY_ENUMERATE_SUB_KEYS, &events);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  bool ok = true;
  wchar_t name[32];
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name / sizeof name[0];
    const LSTATUS next = RegEnumKeyExW(events, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (next == ERROR_NO_MORE_ITEMS) break;
    if (next != ERROR_SUCCESS) continue;  // not an event number of ours
    const LSTATUS deleted = RegDeleteKeyValueW(events, name, program);
    ok = ok && (deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND);
  }
  RegCloseKey(events);
  return ok;
}

}  // namespace

bool RunAppAtEvent(const Char* program, std::uint32_t event) {
  if (program == nullptr || program[0] == 0) return false;
  if (event == NOTIFY_EVENT_NONE) return WithdrawEverywhere(win32::Wide(program));
  return Register(win32::Wide(program), event);
}

}  // namespace plat
