// The desktop stand-ins for handheld services, read back where they keep their state: start-at-event
// registrations and the OEM text (locations in platform/win32/emulation_store.h).
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>
#include <cwchar>
#include <initializer_list>

#include "platform/win32/emulation_store.h"
#include "platform/win32/serial_port_name.h"
#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

// Whether the store holds a registration of the program for the event: a string value named by the
// program, holding its path, in the event's subkey.
bool Registered(const wchar_t* program, const wchar_t* event) {
  wchar_t key[80];
  wcscpy(key, win32::kAppAtEventKey);
  wcscat(key, L"\\");
  wcscat(key, event);
  wchar_t path[64] = {};
  DWORD bytes = sizeof path;
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, program, RRF_RT_ANY, &type, path, &bytes) != ERROR_SUCCESS)
    return false;
  return type == REG_SZ && std::wcscmp(path, program) == 0;
}

// The Run value of the program under `root`: its data, or empty when there is none.
void RunValue(const wchar_t* program, wchar_t (&data)[MAX_PATH], HKEY root = HKEY_LOCAL_MACHINE) {
  DWORD bytes = sizeof data;
  data[0] = 0;
  if (RegGetValueW(root, win32::kRunKey, program, RRF_RT_REG_SZ, nullptr, data, &bytes) != ERROR_SUCCESS) {
    data[0] = 0;
  }
}

void SetRunValueOfThisUser(const wchar_t* program) {
  HKEY key;
  RegCreateKeyExW(HKEY_CURRENT_USER, win32::kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  RegSetValueExW(key, program, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"old"), sizeof L"old");
  RegCloseKey(key);
}

void StartAtEventRegistrations() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey);
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, win32::kProgramFolderValue);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    RegDeleteKeyValueW(root, win32::kRunKey, L"\\Windows\\Tolvek.exe");
    RegDeleteKeyValueW(root, win32::kRunKey, L"\\Windows\\Other.exe");
  }
  // Where an earlier version registered it for the installing user alone.
  SetRunValueOfThisUser(L"\\Windows\\Tolvek.exe");
  // Withdrawing with no registration at all has nothing left to do.
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));

  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_WAKEUP));
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_WAKEUP));  // once is enough
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", 5));
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Other.exe", plat::NOTIFY_EVENT_WAKEUP));
  // The wake-up is the log-on on the desktop: the program is started from the machine's Run key, for every
  // user, by the quoted path of the file (on the system drive: no program folder is set); the installing
  // user's own value is gone.
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  wchar_t expected[MAX_PATH] = L"\"";
  wcsncat(expected, windows, 3);  // "C:\"
  wcscat(expected, L"Windows\\Tolvek.exe\"");
  wchar_t data[MAX_PATH];
  RunValue(L"\\Windows\\Tolvek.exe", data);
  if (std::wcscmp(data, expected) != 0)
    std::printf("  Run value \"%ls\", expected \"%ls\"\n", data, expected);
  CHECK(std::wcscmp(data, expected) == 0);
  RunValue(L"\\Windows\\Tolvek.exe", data, HKEY_CURRENT_USER);
  CHECK(data[0] == 0);
  RunValue(L"\\Windows\\Other.exe", data);
  CHECK(data[0] != 0);
  CHECK(Registered(L"\\Windows\\Tolvek.exe", L"11"));  // and kept with the others
  CHECK(Registered(L"\\Windows\\Tolvek.exe", L"5"));
  CHECK(!Registered(L"\\Windows\\Other.exe", L"5"));

  // Withdrawing takes every event of that program, an earlier version's value of this user too, and leaves
  // the others' registrations.
  SetRunValueOfThisUser(L"\\Windows\\Tolvek.exe");
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));
  RunValue(L"\\Windows\\Tolvek.exe", data, HKEY_CURRENT_USER);
  CHECK(data[0] == 0);
  RunValue(L"\\Windows\\Tolvek.exe", data);
  CHECK(data[0] == 0);
  CHECK(!Registered(L"\\Windows\\Tolvek.exe", L"11"));
  CHECK(!Registered(L"\\Windows\\Tolvek.exe", L"5"));
  RunValue(L"\\Windows\\Other.exe", data);
  CHECK(data[0] != 0);
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));
  // Paths are names in the registry, where case does not count, as on the handheld.
  CHECK(plat::RunAppAtEvent(u"\\WINDOWS\\other.EXE", plat::NOTIFY_EVENT_NONE));
  RunValue(L"\\Windows\\Other.exe", data);
  CHECK(data[0] == 0);

  CHECK(!plat::RunAppAtEvent(nullptr, plat::NOTIFY_EVENT_WAKEUP));
  CHECK(!plat::RunAppAtEvent(u"", plat::NOTIFY_EVENT_WAKEUP));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey);
}

void SetOem(DWORD type, const void* data, DWORD bytes) {
  HKEY key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                  nullptr);
  RegSetValueExW(key, win32::kOemInfoValue, 0, type, static_cast<const BYTE*>(data), bytes);
  RegCloseKey(key);
}

void RemoveOem() {
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, win32::kOemInfoValue);
}

void OemText() {
  plat::Char text[50];
  const wchar_t model[] = L"Vorlex Ondo 5000";  // 16 characters
  const std::uint32_t length = 16;

  RemoveOem();
  text[0] = u'x';
  CHECK(!plat::QueryOemInfo(text, 50));
  CHECK(text[0] == 0);

  SetOem(REG_SZ, model, sizeof model);
  CHECK(plat::QueryOemInfo(text, 50));
  CHECK(std::wcscmp(reinterpret_cast<const wchar_t*>(text), model) == 0);
  CHECK(plat::QueryOemInfo(text, length + 1));  // exactly room for the terminator
  CHECK(!plat::QueryOemInfo(text, length));     // no room for it: fails, as the system query does
  CHECK(text[0] == 0);
  CHECK(!plat::QueryOemInfo(text, 0));
  CHECK(!plat::QueryOemInfo(nullptr, 50));

  // Stored without its terminator: still read whole, and terminated.
  SetOem(REG_SZ, model, length * sizeof(wchar_t));
  CHECK(plat::QueryOemInfo(text, 50));
  CHECK(std::wcscmp(reinterpret_cast<const wchar_t*>(text), model) == 0);

  const DWORD number = 5000;
  SetOem(REG_DWORD, &number, sizeof number);
  CHECK(!plat::QueryOemInfo(text, 50));
  RemoveOem();
}

// The caller's buffer ends where an inaccessible page begins, so a read or write one character past it is
// an access violation that ends this program. Lengths are the value's characters, without the terminator.
void OemTextAtTheEndOfTheBuffer() {
  constexpr std::uint32_t kChars = 50;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const DWORD page = system.dwPageSize;
  auto* area = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT, PAGE_READWRITE));
  DWORD was = 0;
  CHECK(area != nullptr && VirtualProtect(area + page, page, PAGE_NOACCESS, &was));
  if (area == nullptr) return;
  auto* text = reinterpret_cast<plat::Char*>(area + page) - kChars;
  struct OemCase {
    std::uint32_t length;
    bool terminated;  // stored with its terminator
    bool fits;
  };
  const OemCase cases[] = {
      {10, true, true},       {kChars - 1, true, true},  {kChars - 1, false, true}, {kChars, true, false},
      {kChars, false, false}, {kChars + 1, true, false}, {20000, true, false},      {20000, false, false},
  };
  static wchar_t value[20001];
  for (const OemCase& c : cases) {
    for (std::uint32_t i = 0; i < c.length; ++i) value[i] = static_cast<wchar_t>(L'a' + i % 26);
    value[c.length] = 0;
    SetOem(REG_SZ, value, (c.length + (c.terminated ? 1 : 0)) * sizeof(wchar_t));
    text[0] = u'x';
    const bool read = plat::QueryOemInfo(text, kChars);
    if (read != c.fits) std::printf("  %u characters: read %d\n", c.length, read ? 1 : 0);
    CHECK(read == c.fits);
    CHECK(c.fits ? std::wcscmp(reinterpret_cast<const wchar_t*>(text), value) == 0 : text[0] == 0);
  }
  RemoveOem();
  VirtualFree(area, 0, MEM_RELEASE);
}

}  // namespace

// "COM1:" is the desktop port that the emulation settings name; the other handheld names stay as they are.
void KeyboardPortFromTheSettings() {
  struct PortCase {
    DWORD type;
    const wchar_t* value;  // nullptr: no value
    const wchar_t* com1;   // what "COM1:" becomes; nullptr: refused
  };
  const PortCase cases[] = {
      {REG_SZ, nullptr, L"\\\\.\\COM1"},    {REG_SZ, L"COM7", L"\\\\.\\COM7"},
      {REG_SZ, L"com12", L"\\\\.\\com12"},  {REG_SZ, L"COM255", L"\\\\.\\COM255"},
      {REG_SZ, L"COM1234", nullptr},        {REG_SZ, L"COM", nullptr},
      {REG_SZ, L"LPT1", nullptr},           {REG_SZ, L"COM3:", nullptr},
      {REG_SZ, L"C:\\Windows\\x", nullptr}, {REG_DWORD, L"", nullptr},
  };
  for (const PortCase& c : cases) {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, win32::kSerialPortValue);
    if (c.value != nullptr) {
      HKEY key;
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr);
      const DWORD number = 7;
      if (c.type == REG_SZ) {
        RegSetValueExW(key, win32::kSerialPortValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                       static_cast<DWORD>((std::wcslen(c.value) + 1) * sizeof(wchar_t)));
      } else {
        RegSetValueExW(key, win32::kSerialPortValue, 0, c.type, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
      }
      RegCloseKey(key);
    }
    wchar_t out[64] = L"junk";
    const bool made = win32::DesktopSerialPortName(u"COM1:", out, 64);
    CHECK(made == (c.com1 != nullptr));
    if (made && (c.com1 == nullptr || std::wcscmp(out, c.com1) != 0)) {
      std::printf("  %ls: \"COM1:\" became \"%ls\"\n", c.value == nullptr ? L"(none)" : c.value, out);
      CHECK(!"COM1: is the port of the settings");
    }
    if (!made) CHECK(out[0] == 0);
    // Another handheld port keeps its own number.
    CHECK(win32::DesktopSerialPortName(u"COM3:", out, 64) && std::wcscmp(out, L"\\\\.\\COM3") == 0);
  }
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, win32::kSerialPortValue);
}

void RunEmulationTests() {
  check::Group("start-at-event registrations are written per event and withdrawn", StartAtEventRegistrations);
  check::Group("the OEM text comes from its value, and a missing value fails", OemText);
  check::Group("an OEM text longer than the buffer is refused with no access past it",
               OemTextAtTheEndOfTheBuffer);
  check::Group("COM1: is the desktop port of the emulation settings", KeyboardPortFromTheSettings);
}
