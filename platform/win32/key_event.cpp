#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/key_scan.h"

namespace plat {

// Only the extended-key and key-up bits mean the same on both systems. The handheld's "silent" bit (4)
// is the desktop's KEYEVENTF_UNICODE, which would turn the key into a character; it is dropped.
// A key without a scan code gets the one the desktop's keyboard sends it with, for the layout of the window
// in front, which is the one that reads it (win32/key_scan.h); a scan code given is sent as given, with the
// extended bit as given.
void InjectKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uintptr_t extraInfo) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags & (KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP);
  if (scan == 0) {
    const win32::KeyScan key = win32::ScanForKey(vk, win32::LayoutInFront());
    input.ki.wScan = key.scan;
    if (key.extended) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  }
  input.ki.dwExtraInfo = extraInfo;
  SendInput(1, &input, sizeof input);
}

void SynthesizeMouseEvent(std::uint32_t flags, std::int32_t dx, std::int32_t dy, std::uint32_t data,
                          std::uintptr_t extraInfo) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  input.mi.dwExtraInfo = extraInfo;
  SendInput(1, &input, sizeof input);
}

}  // namespace plat
