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

constexpr DWORD kMissing = 0xFFFFFFFF;

// The registered event of a program as the store holds it, or kMissing.
DWORD Registered(const wchar_t* program) {
  DWORD event = 0;
  DWORD bytes = sizeof event;
  DWORD type = 0;
  const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey, program, RRF_RT_ANY, &type,
                                      &event, &bytes);
  if (status != ERROR_SUCCESS) return kMissing;
  return type == REG_DWORD && bytes == sizeof event ? event : kMissing - 1;
}

void StartAtEventRegistrations() {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey);
  // Withdrawing with no registration at all has nothing left to do.
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));

  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_WAKEUP));
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Other.exe", plat::NOTIFY_EVENT_WAKEUP));
  CHECK_EQ(Registered(L"\\Windows\\Tolvek.exe"), 11u);
  CHECK_EQ(Registered(L"\\Windows\\Other.exe"), 11u);

  // Registering again replaces the event; withdrawing removes only that program.
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", 5));
  CHECK_EQ(Registered(L"\\Windows\\Tolvek.exe"), 5u);
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));
  CHECK_EQ(Registered(L"\\Windows\\Tolvek.exe"), kMissing);
  CHECK_EQ(Registered(L"\\Windows\\Other.exe"), 11u);
  CHECK(plat::RunAppAtEvent(u"\\Windows\\Tolvek.exe", plat::NOTIFY_EVENT_NONE));

  CHECK(!plat::RunAppAtEvent(nullptr, plat::NOTIFY_EVENT_WAKEUP));
  CHECK(!plat::RunAppAtEvent(u"", plat::NOTIFY_EVENT_WAKEUP));
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::kAppAtEventKey);
}

void SetOem(DWORD type, const void* data, DWORD bytes) {
  HKEY key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  RegSetValueExW(key, win32::kOemInfoValue, 0, type, static_cast<const BYTE*>(data), bytes);
  RegCloseKey(key);
}

void RemoveOem() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, win32::kEmulationKey, win32::kOemInfoValue); }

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
  check::Group("start-at-event registrations are written, replaced and withdrawn", StartAtEventRegistrations);
  check::Group("the OEM text comes from its value, and a missing value fails", OemText);
}
