// The scan code and extended flag of a virtual key, from the keyboard layout with the PC keyboard's codes
// behind it.
//
// The layout is asked first (MapVirtualKeyExW, MAPVK_VK_TO_VSC_EX, which gives the E0 prefix in the high
// byte): it knows where a layout puts a letter (Z and Y change places on a German keyboard). Where it maps a
// key to nothing, the PC keyboard's table below stands in. Whether a key is extended is a property of the
// keyboard, not of the layout: the navigation block, the Windows and application keys, the right-hand Ctrl
// and Alt and the keypad's slash always come with E0, so the table's flag counts too, also when a layout
// maps such a key to its keypad twin without the prefix.
#include "platform/win32/key_scan.h"

namespace win32 {

namespace {

struct PcKey {
  std::uint8_t vk;
  std::uint8_t scan;
  bool extended;
};

// The PC keyboard (scan code set 1, US positions) for the keys that are not letters or digits.
// clang-format off
constexpr PcKey kPcKeys[] = {
    //  vk            scan  E0
    {VK_BACK,         0x0E, false},
    {VK_TAB,          0x0F, false},
    {VK_RETURN,       0x1C, false},
    {VK_SHIFT,        0x2A, false},
    {VK_CONTROL,      0x1D, false},
    {VK_MENU,         0x38, false},
    {VK_CAPITAL,      0x3A, false},
    {VK_ESCAPE,       0x01, false},
    {VK_SPACE,        0x39, false},
    {VK_PRIOR,        0x49, true},   // Page Up
    {VK_NEXT,         0x51, true},   // Page Down
    {VK_END,          0x4F, true},
    {VK_HOME,         0x47, true},
    {VK_LEFT,         0x4B, true},
    {VK_UP,           0x48, true},
    {VK_RIGHT,        0x4D, true},
    {VK_DOWN,         0x50, true},
    {VK_INSERT,       0x52, true},
    {VK_DELETE,       0x53, true},
    {VK_LWIN,         0x5B, true},
    {VK_RWIN,         0x5C, true},
    {VK_APPS,         0x5D, true},   // the application (menu) key
    {VK_DIVIDE,       0x35, true},   // the keypad's slash
    {VK_LSHIFT,       0x2A, false},
    {VK_RSHIFT,       0x36, false},
    {VK_LCONTROL,     0x1D, false},
    {VK_RCONTROL,     0x1D, true},
    {VK_LMENU,        0x38, false},
    {VK_RMENU,        0x38, true},   // Right Alt (AltGr)
};
// A to Z, and 0 to 9.
constexpr std::uint8_t kLetterScans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
constexpr std::uint8_t kDigitScans[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// clang-format on

}  // namespace

KeyScan PcKeyboardScan(std::uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return {kLetterScans[vk - 'A'], false};
  if (vk >= '0' && vk <= '9') return {kDigitScans[vk - '0'], false};
  for (const PcKey& key : kPcKeys) {
    if (key.vk == vk) return {key.scan, key.extended};
  }
  return {0, false};
}

KeyScan ScanForKey(std::uint8_t vk, HKL layout) {
  const KeyScan pc = PcKeyboardScan(vk);
  const UINT mapped = vk == 0 ? 0 : MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC_EX, layout);
  if ((mapped & 0xFF) == 0) return pc;
  return {static_cast<std::uint8_t>(mapped & 0xFF), pc.extended || (mapped >> 8) == 0xE0};
}

HKL LayoutOfWindow(HWND window) {
  const DWORD thread = window != nullptr ? GetWindowThreadProcessId(window, nullptr) : 0;
  return GetKeyboardLayout(thread);
}

HKL LayoutInFront() {
  return LayoutOfWindow(GetForegroundWindow());
}

}  // namespace win32
