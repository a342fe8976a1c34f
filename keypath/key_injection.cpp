// The key-injection routines, each a fixed sequence of platform calls.
#include "keypath/key_injection.h"

#include "keypath/key_state.h"

namespace {

// Punctuation that has a key of its own on the handheld's layout: the key and whether it needs Shift.
// Everything not here (and not a letter or digit) is posted with its own code as the virtual key.
struct SymbolKey {
  std::uint8_t ch;
  std::uint8_t vk;
  bool shift;
};

// clang-format off
constexpr SymbolKey kSymbolKeys[] = {
    {'!', 0x31, true},   {'"', 0xDE, true},  {'$', 0x34, true},  {'%', 0x35, true},  {'\'', 0xDE, false},
    {'(', 0x39, true},   {')', 0x30, true},  {'*', 0x38, true},  {'+', 0xBB, true},  {',', 0xBC, false},
    {'-', 0xBD, false},  {'.', 0xBE, false}, {'/', 0xBF, false}, {':', 0xBA, true},  {'=', 0xBB, false},
    {'?', 0xBF, true},   {'@', 0x32, true},  {'\\', 0xDC, false}, {'_', 0xBD, true},
};
// clang-format on

// Foreground titles of the note-taking program in its four languages; it deletes forwards differently.
constexpr const plat::Char* kNotesTitles[] = {u"Notes", u"Notas", u"Notizen", u"Note"};

// The key is noted before its press goes out and forgotten only after its release has: an end at any
// instant leaves at worst a key noted that the system does not hold, and lifting that one does no harm.
void KeyDown(std::uint32_t vk, HeldKeys* held = nullptr) {
  const auto key = static_cast<std::uint8_t>(vk);
  if (held != nullptr) {
    held->down[key] = 1;
  }
  plat::InjectKeyEvent(key, 0, plat::KEYEVENT_DOWN, 0);
}
void KeyUp(std::uint32_t vk, HeldKeys* held = nullptr) {
  const auto key = static_cast<std::uint8_t>(vk);
  plat::InjectKeyEvent(key, 0, plat::KEYEVENT_UP, 0);
  if (held != nullptr) {
    held->down[key] = 0;
  }
}

bool MenuWindowExists() {
  return plat::FindWindow(u"MNU", nullptr) != plat::kNoWindow;
}
bool QuiverWindowExists() {
  return plat::FindWindow(nullptr, u"Quiver") != plat::kNoWindow;
}

}  // namespace

void GetForegroundTitle(plat::Char (&buffer)[TITLE_BUFFER_CHARS]) {
  buffer[0] = 0;
  plat::Window window = plat::GetForegroundWindow();
  if (window == plat::kNoWindow) {
    return;
  }
  int copied = plat::GetWindowText(window, buffer, TITLE_BUFFER_CHARS);
  if (copied < 0 || copied >= TITLE_BUFFER_CHARS) {
    copied = 0;
  }
  buffer[copied] = 0;
}

bool TitleEquals(const plat::Char* title, const plat::Char* name) {
  while (*title != 0 && *title == *name) {
    ++title;
    ++name;
  }
  return *title == *name;
}

void PostCharacter(std::uint32_t c, HeldKeys* held) {
  std::uint32_t vk = c;
  bool shift = false;
  if (c >= 'a' && c <= 'z') {
    vk = c - 32;
  } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
    vk = c;
  } else {
    for (const SymbolKey& key : kSymbolKeys) {
      if (key.ch == c) {
        vk = key.vk;
        shift = key.shift;
        break;
      }
    }
  }

  std::uint32_t charWord = c;
  std::uint32_t releaseState = KEYSTATE_RELEASE;
  if (shift) {
    KeyDown(VK_SHIFT, held);
  }
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, vk, g_nKeyStateFlags, 1, &g_nKeyStateFlags,
                            &charWord);
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, vk, KEYSTATE_RELEASE, 1, &releaseState, &charWord);
  if (shift) {
    KeyUp(VK_SHIFT, held);
  }
}

void PostEnterKey(HeldKeys* held) {
  if (MenuWindowExists() || QuiverWindowExists()) {
    KeyDown(VK_RETURN, held);
    KeyUp(VK_RETURN, held);
    return;
  }
  std::uint32_t keyState = KEYSTATE_PRESS;
  std::uint32_t charWord = VK_RETURN;
  KeyDown(VK_NONE, held);
  KeyUp(VK_NONE, held);
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, VK_RETURN, KEYSTATE_PRESS, 1, &keyState, &charWord);
}

void PostTabKey(HeldKeys* held) {
  if (MenuWindowExists()) {
    KeyDown(VK_TAB, held);
    KeyUp(VK_TAB, held);
    return;
  }
  std::uint32_t keyState = KEYSTATE_PRESS;
  std::uint32_t charWord = VK_TAB;
  KeyDown(VK_NONE, held);
  KeyUp(VK_NONE, held);
  plat::PostKeyboardMessage(plat::kTargetSystemChooses, VK_TAB, KEYSTATE_PRESS, 1, &keyState, &charWord);
}

void PostForwardDelete(HeldKeys* held) {
  plat::Char title[TITLE_BUFFER_CHARS];
  GetForegroundTitle(title);
  bool notes = false;
  for (const plat::Char* name : kNotesTitles) {
    if (TitleEquals(title, name)) {
      notes = true;
      break;
    }
  }
  if (notes) {
    // The note-taking program gets the deletion as a step right and a backspace.
    KeyDown(VK_RIGHT, held);
    KeyUp(VK_RIGHT, held);
    KeyDown(VK_BACK, held);
    KeyUp(VK_BACK, held);
    return;
  }
  KeyDown(VK_SHIFT, held);
  KeyUp(VK_SHIFT, held);
  KeyDown(VK_DELETE, held);
  KeyDown(VK_SHIFT, held);
  KeyUp(VK_SHIFT, held);
  KeyUp(VK_DELETE, held);
  KeyDown(VK_SHIFT, held);
  KeyUp(VK_SHIFT, held);
}

void PostArrowKey(std::uint32_t vk, std::uint32_t shiftHeld, HeldKeys* held) {
  std::uint32_t keyState = KEYSTATE_PRESS;
  std::uint32_t charWord = 0;
  if (shiftHeld == 1) {
    keyState = KEYSTATE_PRESS_SHIFTED;
    KeyDown(VK_SHIFT, held);
  }
  if (MenuWindowExists() || QuiverWindowExists()) {
    KeyDown(vk, held);
    KeyUp(vk, held);
  } else {
    KeyDown(VK_NONE, held);
    KeyUp(VK_NONE, held);
    plat::PostKeyboardMessage(plat::kTargetSystemChooses, vk, keyState, 0, &keyState, &charWord);
    keyState = KEYSTATE_RELEASE;
    plat::PostKeyboardMessage(plat::kTargetSystemChooses, vk, KEYSTATE_RELEASE, 1, &keyState, &charWord);
  }
  if (shiftHeld == 1) {
    KeyUp(VK_SHIFT, held);
  }
}

void InjectShiftedArrow(std::uint32_t vk, HeldKeys* held) {
  KeyDown(VK_SHIFT, held);
  KeyDown(vk, held);
  KeyUp(vk, held);
  KeyUp(VK_SHIFT, held);
}

void TapStartButton() {
  plat::SynthesizeMouseEvent(plat::MOUSEEVENT_ABSOLUTE, 0, 0, 0, 0);
  plat::SynthesizeMouseEvent(plat::MOUSEEVENT_LEFTDOWN, 230, 10, 0, 0);
  plat::SynthesizeMouseEvent(plat::MOUSEEVENT_LEFTUP, 0, 0, 0, 0);
}

void InjectPendingVk(std::uint32_t vk, std::uint32_t companion, HeldKeys* held) {
  KeyDown(vk, held);
  if (companion != 0) {
    KeyDown(companion, held);
  }
  KeyUp(vk, held);
  if (companion != 0) {
    KeyUp(companion, held);
  }
}
