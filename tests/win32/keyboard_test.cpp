// Key input into a real edit control in the foreground: the posted keyboard message (as the key path
// sends it for characters, Enter, Tab, Backspace and the arrows) and injected key events.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <initializer_list>

#include "tests/win32/check.h"
#include "tests/win32/test_window.h"
#include "tests/win32/tests.h"

namespace {

constexpr std::uint32_t kPress = 0x80;
constexpr std::uint32_t kPressShifted = 0x2000080;
constexpr std::uint32_t kRelease = 0x20000;
constexpr plat::Window kSystem = plat::kTargetSystemChooses;

void Post(plat::Window target, std::uint32_t vk, std::uint32_t state, std::uint32_t c) {
  plat::PostKeyboardMessage(target, vk, state, 1, &state, &c);
}

// A character as the key path types it: press and release message, Shift around the shifted symbols.
void TypeChar(std::uint32_t c, std::uint32_t vk, bool shift = false) {
  if (shift) plat::InjectKeyEvent(16, 0, plat::KEYEVENT_DOWN, 0);
  Post(kSystem, vk, kPress, c);
  Post(kSystem, vk, kRelease, c);
  if (shift) plat::InjectKeyEvent(16, 0, plat::KEYEVENT_UP, 0);
}

void TypeLetters(const char* text) {
  for (const char* c = text; *c != 0; ++c) {
    const std::uint32_t vk =
        (*c >= 'a' && *c <= 'z') ? static_cast<std::uint32_t>(*c - 32) : static_cast<std::uint32_t>(*c);
    TypeChar(static_cast<std::uint32_t>(*c), vk);
  }
}

// Enter and Tab as the driver posts them when no special window exists: a tap of virtual key 0, then a
// lone press message carrying the control character.
void PostControlPress(std::uint32_t c) {
  plat::InjectKeyEvent(0, 0, plat::KEYEVENT_DOWN, 0);
  plat::InjectKeyEvent(0, 0, plat::KEYEVENT_UP, 0);
  Post(kSystem, c, kPress, c);
}

// An arrow as the driver posts it: a press message without characters, a release message with character 0.
void PostArrow(std::uint32_t vk, bool shift) {
  plat::InjectKeyEvent(0, 0, plat::KEYEVENT_DOWN, 0);
  plat::InjectKeyEvent(0, 0, plat::KEYEVENT_UP, 0);
  std::uint32_t state = shift ? kPressShifted : kPress;
  std::uint32_t none = 0;
  plat::PostKeyboardMessage(kSystem, vk, state, 0, &state, &none);
  state = kRelease;
  plat::PostKeyboardMessage(kSystem, vk, state, 1, &state, &none);
}

void InjectTap(std::uint8_t vk, std::uint32_t extraFlags = 0) {
  plat::InjectKeyEvent(vk, 0, plat::KEYEVENT_DOWN | extraFlags, 0);
  plat::InjectKeyEvent(vk, 0, plat::KEYEVENT_UP | extraFlags, 0);
}

struct InputCase {
  const char* name;
  void (*type)();
  const wchar_t* expected;
};

const InputCase kCases[] = {
    {"letters and a shifted symbol",
     [] {
       TypeLetters("Hi");
       TypeChar('!', 0x31, true);
     },
     L"Hi!"},
    {"Enter posted as a lone press",
     [] {
       TypeLetters("a");
       PostControlPress(13);
       TypeLetters("b");
     },
     L"a\r\nb"},
    {"Tab posted as a lone press",
     [] {
       TypeLetters("a");
       PostControlPress(9);
       TypeLetters("b");
     },
     L"a\tb"},
    {"Backspace as a character",
     [] {
       TypeLetters("abc");
       TypeChar(8, 8);
     },
     L"ab"},
    {"a release message types nothing",
     [] {
       TypeLetters("a");
       Post(kSystem, 0x5A, kRelease, 'z');
       TypeLetters("b");
     },
     L"ab"},
    {"arrow left as the virtual key",
     [] {
       TypeLetters("ab");
       PostArrow(37, false);
       TypeLetters("X");
     },
     L"aXb"},
    {"arrow up as the virtual key",
     [] {
       TypeLetters("aa");
       PostControlPress(13);
       TypeLetters("aa");
       PostArrow(38, false);
       TypeLetters("X");
     },
     L"aaX\r\naa"},
    {"character beyond 0xFFFF", [] { TypeChar(0x1F600, 0); }, L"\xD83D\xDE00"},
    {"injected keys, Shift, and the handheld's silent bit",
     [] {
       InjectTap(0x41);
       plat::InjectKeyEvent(16, 0, plat::KEYEVENT_DOWN, 0);
       InjectTap(0x42);
       plat::InjectKeyEvent(16, 0, plat::KEYEVENT_UP, 0);
       InjectTap(0x43, 4);
     },
     L"aBc"},
};

void KeyboardIntoForegroundEdit() {
  testwin::EditWindow window = testwin::OpenEditWindow(L"Nimbra keyboard test", ES_MULTILINE | ES_WANTRETURN);
  CHECK(window.frame != nullptr);
  if (window.frame == nullptr) return;
  CHECK(GetForegroundWindow() == window.frame);
  CHECK(GetFocus() == window.edit);
  for (const InputCase& c : kCases) {
    SetWindowTextW(window.edit, L"");
    c.type();
    if (!testwin::PumpUntilText(window.edit, c.expected, 2000)) {
      std::printf("  case \"%s\": edit holds \"%s\"\n", c.name, testwin::Printable(window.edit));
      CHECK(!"the edit holds the expected text");
    }
  }
  // Nothing stays held down: the lone Enter press went in as a character, and every key was released.
  for (int vk : {VK_RETURN, VK_SHIFT, VK_LEFT, VK_UP, 0x41, 0x42, 0x43}) {
    if (GetAsyncKeyState(vk) & 0x8000) std::printf("  key %#x is still down\n", vk);
    CHECK((GetAsyncKeyState(vk) & 0x8000) == 0);
  }
  testwin::Close(&window);
}

// A real window as the target gets the characters posted to it, foreground or not.
void KeyboardMessageToOneWindow() {
  testwin::EditWindow target = testwin::OpenEditWindow(L"Nimbra target", ES_MULTILINE);
  testwin::EditWindow front = testwin::OpenEditWindow(L"Nimbra front", ES_MULTILINE);
  CHECK(target.frame != nullptr && front.frame != nullptr);
  if (target.frame == nullptr || front.frame == nullptr) return;
  const plat::Window edit = reinterpret_cast<plat::Window>(target.edit);
  Post(edit, 0x4B, kPress, 'k');
  Post(edit, 0x4B, kRelease, 'k');
  Post(edit, 0x4F, kPress, 'o');
  CHECK(testwin::PumpUntilText(target.edit, L"ko", 1000));
  CHECK(testwin::PumpUntilText(front.edit, L"", 100));
  testwin::Close(&front);
  testwin::Close(&target);
}

}  // namespace

void RunKeyboardTests() {
  check::Group("posted keyboard messages and injected keys reach the foreground edit",
               KeyboardIntoForegroundEdit);
  check::Group("a posted keyboard message to one window", KeyboardMessageToOneWindow);
}
