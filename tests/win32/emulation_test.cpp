// The desktop stand-ins for handheld services, read back where they keep their state: start-at-event
// registrations and the OEM text (locations in platform/win32/emulation_store.h).
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>
#include <cwchar>

#include "platform/win32/emulation_store.h"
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

void StartAtEventRegistrations() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey);
  // Withdrawing with no registration at all has nothing left to do.
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));

  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_WAKEUP));
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_WAKEUP));  // once is enough
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", 5));
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Other.exe", plat::NOTIFY_EVENT_WAKEUP));
  CHECK(Registered(L"\\Windows\\Tolvek.exe", L"11"));
  CHECK(Registered(L"\\Windows\\Tolvek.exe", L"5"));
  CHECK(Registered(L"\\Windows\\Other.exe", L"11"));
  CHECK(!Registered(L"\\Windows\\Other.exe", L"5"));

  // Withdrawing takes every event of that program and leaves the others' registrations.
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));
  CHECK(!Registered(L"\\Windows\\Tolvek.exe", L"11"));
  CHECK(!Registered(L"\\Windows\\Tolvek.exe", L"5"));
  CHECK(Registered(L"\\Windows\\Other.exe", L"11"));
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));
  // Paths are names in the registry, where case does not count, as on the handheld.
  CHECK(plat::RunAppAtEvent(u"\\WINDOWS\\other.EXE", plat::NOTIFY_EVENT_NONE));
  CHECK(!Registered(L"\\Windows\\Other.exe", L"11"));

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

}  // namespace

void RunEmulationTests() {
  check::Group("start-at-event registrations are written per event and withdrawn", StartAtEventRegistrations);
  check::Group("the OEM text comes from its value, and a missing value fails", OemText);
}
