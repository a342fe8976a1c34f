// Keys as the desktop's keyboard sends them: the scan code and extended flag of each virtual key, from the
// layout and from the PC keyboard's table, and what a low-level keyboard hook sees of the keys the backend
// injects and posts (Wine hands the hook the flags as given, as Windows does).
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>

#include "platform/win32/key_scan.h"
#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

struct KeyRow {
  std::uint8_t vk;
  std::uint8_t scan;
  bool extended;
};

// The PC keyboard, scan code set 1, US layout: every key the key path sends as a virtual key, and the rest
// of the extended keys.
// clang-format off
constexpr KeyRow kKeys[] = {
    {VK_BACK,     0x0E, false}, {VK_TAB,      0x0F, false}, {VK_RETURN,   0x1C, false},
    {VK_SHIFT,    0x2A, false}, {VK_CONTROL,  0x1D, false}, {VK_MENU,     0x38, false},
    {VK_LSHIFT,   0x2A, false}, {VK_RSHIFT,   0x36, false}, {VK_LCONTROL, 0x1D, false},
    {VK_ESCAPE,   0x01, false}, {VK_SPACE,    0x39, false}, {VK_CAPITAL,  0x3A, false},
    {'A',         0x1E, false}, {'C',         0x2E, false}, {'V',         0x2F, false},
    {'X',         0x2D, false}, {'Z',         0x2C, false}, {'Q',         0x10, false},
    {'M',         0x32, false}, {'0',         0x0B, false}, {'1',         0x02, false},
    {VK_LEFT,     0x4B, true},  {VK_UP,       0x48, true},  {VK_RIGHT,    0x4D, true},
    {VK_DOWN,     0x50, true},  {VK_DELETE,   0x53, true},  {VK_INSERT,   0x52, true},
    {VK_HOME,     0x47, true},  {VK_END,      0x4F, true},  {VK_PRIOR,    0x49, true},
    {VK_NEXT,     0x51, true},  {VK_LWIN,     0x5B, true},  {VK_RWIN,     0x5C, true},
    {VK_APPS,     0x5D, true},  {VK_RCONTROL, 0x1D, true},  {VK_RMENU,    0x38, true},
    {VK_DIVIDE,   0x35, true},
    // No key of the PC keyboard: the handheld's "no key" tap and its application buttons.
    {0x00,        0x00, false}, {0xC1,        0x00, false}, {0xC4,        0x00, false},
};
// clang-format on

void CheckRow(const char* source, const KeyRow& want, win32::KeyScan got) {
  if (got.scan != want.scan || got.extended != want.extended) {
    std::printf("  %s: vk %#04x gives scan %#04x%s, expected %#04x%s\n", source, want.vk, got.scan,
                got.extended ? " extended" : "", want.scan, want.extended ? " extended" : "");
    CHECK(!"the key's scan code and extended flag");
  }
}

void ScanCodesOfTheKeys() {
  const HKL layout = GetKeyboardLayout(0);
  std::printf("  layout %#llx\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(layout)));
  CHECK_EQ(LOWORD(reinterpret_cast<UINT_PTR>(layout)), 0x0409);  // the test's X server has the US keymap
  for (const KeyRow& row : kKeys) {
    CheckRow("layout", row, win32::ScanForKey(row.vk, layout));
    CheckRow("PC keyboard", row, win32::PcKeyboardScan(row.vk));
  }
}

// --- what a low-level keyboard hook sees -------------------------------------------------------------------

struct SeenKey {
  DWORD vk;
  DWORD scan;
  DWORD flags;
};
SeenKey g_seen[64];
int g_seenCount = 0;

// Records each key and swallows it, so that nothing stays down and no window acts on the keys.
LRESULT CALLBACK RecordKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    if (g_seenCount < static_cast<int>(sizeof g_seen / sizeof g_seen[0])) {
      g_seen[g_seenCount++] = {key->vkCode, key->scanCode, key->flags};
    }
    return 1;
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// Waits, handling messages (the hook runs in them), until `count` keys were seen or a second passed.
bool SeeKeys(int count) {
  const DWORD start = GetTickCount();
  while (g_seenCount < count && GetTickCount() - start < 1000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return g_seenCount == count;
}

// Flags of the hook: extended, injected, released.
constexpr DWORD kExtended = LLKHF_EXTENDED;
constexpr DWORD kInjected = LLKHF_INJECTED;
constexpr DWORD kUp = LLKHF_UP;

void ExpectSeen(int index, DWORD vk, DWORD scan, DWORD flags) {
  const SeenKey& seen = g_seen[index];
  if (seen.vk != vk || seen.scan != scan || seen.flags != flags) {
    std::printf("  key %d: hook saw vk %#lx scan %#lx flags %#lx, expected vk %#lx scan %#lx flags %#lx\n",
                index, seen.vk, seen.scan, seen.flags, vk, scan, flags);
    CHECK(!"the hook saw the key as the keyboard sends it");
  }
}

void InjectedKeysAsTheHookSeesThem() {
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, RecordKey, GetModuleHandleW(nullptr), 0);
  CHECK(hook != nullptr);
  if (hook == nullptr) return;

  // Every virtual key the key path injects, pressed and released.
  for (const KeyRow& row : kKeys) {
    g_seenCount = 0;
    plat::InjectKeyEvent(row.vk, 0, plat::KEYEVENT_DOWN, 0);
    plat::InjectKeyEvent(row.vk, 0, plat::KEYEVENT_UP, 0);
    if (!SeeKeys(2)) {
      std::printf("  vk %#04x: the hook saw %d events\n", row.vk, g_seenCount);
      CHECK(!"the hook saw the press and the release");
      continue;
    }
    const DWORD extended = row.extended ? kExtended : 0;
    ExpectSeen(0, row.vk, row.scan, kInjected | extended);
    ExpectSeen(1, row.vk, row.scan, kInjected | extended | kUp);
  }

  // A scan code the caller gives is sent as given, with the extended bit as given.
  g_seenCount = 0;
  plat::InjectKeyEvent(VK_LEFT, 0x4B, plat::KEYEVENT_DOWN, 0);
  plat::InjectKeyEvent(VK_LEFT, 0x4B, plat::KEYEVENT_UP | KEYEVENTF_EXTENDEDKEY, 0);
  CHECK(SeeKeys(2));
  ExpectSeen(0, VK_LEFT, 0x4B, kInjected);
  ExpectSeen(1, VK_LEFT, 0x4B, kInjected | kExtended | kUp);

  // Posted to the system: the arrow without characters is its virtual key with the keyboard's scan code;
  // characters stay characters (the packet key, the character as the scan code, never extended).
  g_seenCount = 0;
  std::uint32_t press = 0x80;
  std::uint32_t release = 0x20000;
  std::uint32_t none = 0;
  std::uint32_t chars[] = {'q', 0x20AC};
  std::uint32_t states[] = {0x80, 0x80};
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, VK_UP, press, 0, &press, &none);
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, VK_UP, release, 1, &release, &none);
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, 'Q', press, 2, states, chars);
  CHECK(SeeKeys(4));
  ExpectSeen(0, VK_UP, 0x48, kInjected | kExtended);
  ExpectSeen(1, VK_UP, 0x48, kInjected | kExtended | kUp);
  ExpectSeen(2, VK_PACKET, 'q', kInjected);
  ExpectSeen(3, VK_PACKET, 0x20AC, kInjected);

  UnhookWindowsHookEx(hook);
}

}  // namespace

void RunKeyScanTests() {
  check::Group("each virtual key's scan code and extended flag", ScanCodesOfTheKeys);
  check::Group("injected and posted keys reach a low-level hook as the keyboard sends them",
               InjectedKeysAsTheHookSeesThem);
}
