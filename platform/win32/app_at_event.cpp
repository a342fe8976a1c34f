// Desktop stand-in for the handheld's notification service, which starts a program when a system event
// happens. The desktop's nearest moment to the device waking up is a log-on: a start at wake-up (event 11)
// becomes a value in the machine's Run key, which the shell reads at every user's log-on, so that the
// program runs as whoever logs on (the handheld has one user; the installer that registers it runs
// elevated, maybe as another account than the one that uses the keyboard):
//   HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run
// The value is named by the program's path as given and holds the quoted desktop path of the program
// (handheld_path.h). A value of the same name in the calling user's own Run key, where earlier versions
// registered it, is removed with every registration and withdrawal, so that it is never started twice. Every
// registration, that one too, is also kept where it can be read back (for the other events nothing on the
// desktop acts on it), under HKEY_LOCAL_MACHINE\Software\Nimbra\Emulation\AppAtEvent (see emulation_store.h):
// one subkey per event named by its number in decimal, one string value per program, named by and holding the
// program's path as given. Registering a program again for the same event changes nothing. Event 0
// withdraws every registration of the program, the Run value included, which is a success also when it had
// none.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cwchar>
#include <string_view>

#include "platform/win32/emulation_store.h"
#include "platform/win32/handheld_path.h"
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

bool RegisterAtLogOn(const plat::Char* program) {
  wchar_t command[MAX_PATH + 2];
  command[0] = L'"';
  if (!win32::HandheldPath(program, command + 1, MAX_PATH)) return false;
  const std::size_t length = std::wcslen(command);
  command[length] = L'"';
  command[length + 1] = 0;
  RegDeleteKeyValueW(HKEY_CURRENT_USER, win32::kRunKey, win32::Wide(program));
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD bytes = static_cast<DWORD>((length + 2) * sizeof(wchar_t));
  const LSTATUS written =
      RegSetValueExW(key, win32::Wide(program), 0, REG_SZ, reinterpret_cast<const BYTE*>(command), bytes);
  RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

bool WithdrawAtLogOn(const wchar_t* program) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, win32::kRunKey, program);
  const LSTATUS deleted = RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, win32::kRunKey, program);
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool WithdrawEverywhere(const wchar_t* program) {
  HKEY events;
  const LSTATUS opened =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey, 0, KEY_ENUMERATE_SUB_KEYS, &events);
  bool ok = WithdrawAtLogOn(program);
  if (opened == ERROR_FILE_NOT_FOUND) return ok;
  if (opened != ERROR_SUCCESS) return false;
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
  if (event == NOTIFY_EVENT_WAKEUP && !RegisterAtLogOn(program)) return false;
  return Register(win32::Wide(program), event);
}

}  // namespace plat
