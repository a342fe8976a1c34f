// Desktop stand-in for the handheld's posted keyboard message, which carries characters together with a
// virtual key and lets the system choose the receiving window (target -1).
//
// With target -1 each character goes into the desktop's input stream as Unicode keyboard input, so the
// foreground window's focused control receives it as typed text, whatever the keyboard layout:
//   - a character whose key-state word has the down bit (0x80; the words 0x80 and 0x2000080) is a key
//     press, which the receiving thread turns into WM_CHAR; any other word (0x20000) is a key release,
//     which types nothing;
//   - control characters travel the same way: Enter (13), Tab (9) and Backspace (8) reach an edit control
//     as the WM_CHAR of those keys, which is how a real Enter, Tab and Backspace act there. Sending them
//     as virtual keys instead would leave the key down after the driver's lone Enter press;
//   - a message without characters, and a character 0, stand for the virtual key itself: a key-down or
//     key-up event of `vk` by the same rule (the arrows arrive this way), with the scan code and extended
//     flag of the desktop's keyboard (win32/key_scan.h), as an injected key event has them;
//   - characters above 0xFFFF go as their two UTF-16 halves; values above 0x10FFFF are no characters and
//     are dropped.
// A real window as target gets the same as posted window messages: WM_CHAR for each pressed character,
// WM_KEYDOWN / WM_KEYUP for the virtual key.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/key_scan.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

constexpr std::uint32_t kKeyStateDown = 0x80;

bool IsPress(std::uint32_t keyState) {
  return (keyState & kKeyStateDown) != 0;
}

class InputBatch {
 public:
  void Key(std::uint32_t vk, bool press) {
    INPUT& input = Next();
    const auto key = static_cast<std::uint8_t>(vk & 0xFF);
    const win32::KeyScan scan = win32::ScanForKey(key, win32::LayoutInFront());
    input.ki.wVk = key;
    input.ki.wScan = scan.scan;
    input.ki.dwFlags = (press ? 0 : KEYEVENTF_KEYUP) | (scan.extended ? KEYEVENTF_EXTENDEDKEY : 0);
  }
  void Unit(wchar_t unit, bool press) {
    INPUT& input = Next();
    input.ki.wScan = unit;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (press ? 0 : KEYEVENTF_KEYUP);
  }
  void Flush() {
    if (used_ > 0) SendInput(used_, inputs_, sizeof(INPUT));
    used_ = 0;
  }

 private:
  INPUT& Next() {
    if (used_ == kCapacity) Flush();
    INPUT& input = inputs_[used_++];
    input = INPUT{};
    input.type = INPUT_KEYBOARD;
    return input;
  }
  static constexpr UINT kCapacity = 16;
  INPUT inputs_[kCapacity];
  UINT used_ = 0;
};

void SendToInputStream(std::uint32_t vk, std::uint32_t keyState, std::uint32_t count,
                       const std::uint32_t* keyStates, const std::uint32_t* chars) {
  InputBatch batch;
  if (count == 0 || chars == nullptr) {
    batch.Key(vk, IsPress(keyState));
  }
  for (std::uint32_t i = 0; chars != nullptr && i < count; ++i) {
    const bool press = IsPress(keyStates != nullptr ? keyStates[i] : keyState);
    const std::uint32_t c = chars[i];
    if (c == 0) {
      batch.Key(vk, press);
    } else if (c <= 0xFFFF) {
      batch.Unit(static_cast<wchar_t>(c), press);
    } else if (c <= 0x10FFFF) {
      batch.Unit(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)), press);
      batch.Unit(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), press);
    }
  }
  batch.Flush();
}

void PostToWindow(HWND window, std::uint32_t vk, std::uint32_t keyState, std::uint32_t count,
                  const std::uint32_t* keyStates, const std::uint32_t* chars) {
  const win32::KeyScan scan =
      win32::ScanForKey(static_cast<std::uint8_t>(vk & 0xFF), win32::LayoutOfWindow(window));
  auto postKey = [window, vk, scan](bool press) {
    const LPARAM repeatOnce = 1;
    const LPARAM released = static_cast<LPARAM>(0xC0000000u);
    const LPARAM key = (static_cast<LPARAM>(scan.scan) << 16) | (scan.extended ? LPARAM{1} << 24 : 0);
    PostMessageW(window, press ? WM_KEYDOWN : WM_KEYUP, vk & 0xFF,
                 key | (press ? repeatOnce : repeatOnce | released));
  };
  if (count == 0 || chars == nullptr) postKey(IsPress(keyState));
  for (std::uint32_t i = 0; chars != nullptr && i < count; ++i) {
    const bool press = IsPress(keyStates != nullptr ? keyStates[i] : keyState);
    const std::uint32_t c = chars[i];
    if (c == 0) {
      postKey(press);
    } else if (press && c <= 0xFFFF) {
      PostMessageW(window, WM_CHAR, c, 1);
    } else if (press && c <= 0x10FFFF) {
      PostMessageW(window, WM_CHAR, 0xD800 + ((c - 0x10000) >> 10), 1);
      PostMessageW(window, WM_CHAR, 0xDC00 + ((c - 0x10000) & 0x3FF), 1);
    }
  }
}

}  // namespace

void PostKeyboardMessage(Window target, std::uint32_t vk, std::uint32_t keyState, std::uint32_t count,
                         const std::uint32_t* keyStates, const std::uint32_t* chars) {
  if (target == kTargetSystemChooses) {
    SendToInputStream(vk, keyState, count, keyStates, chars);
  } else if (target != kNoWindow) {
    PostToWindow(win32::Hwnd(target), vk, keyState, count, keyStates, chars);
  }
}

}  // namespace plat
