// Private to the Windows backend: the scan code and the extended-key flag with which the desktop's own
// keyboard sends a virtual key. Programs that read scan codes (games, terminals, remote-desktop clients,
// virtual machines) see the key itself only with them: an arrow sent without the extended flag is the
// numeric keypad's key, which with Num Lock on types a digit.
#pragma once

#include "platform/win32/win32_system.h"

#include <cstdint>

namespace win32 {

struct KeyScan {
  std::uint8_t scan;  // 0: the keyboard has no such key
  bool extended;      // sent with the E0 prefix
};

// The key under `layout`: the scan code that the layout maps the virtual key to, the PC keyboard's own code
// where the layout maps it to none, and the extended flag where either says the key comes with E0.
KeyScan ScanForKey(std::uint8_t vk, HKL layout);

// The PC keyboard's own code (scan code set 1, US positions): 0 for a key it does not have.
KeyScan PcKeyboardScan(std::uint8_t vk);

// The layout that reads a key sent now: the one of the thread of the window in front, which is the thread
// that gets the key; this thread's own when no window is in front.
HKL LayoutInFront();

// The layout of the thread that owns `window` (this thread's own for none).
HKL LayoutOfWindow(HWND window);

}  // namespace win32
