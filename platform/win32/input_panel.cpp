// Handheld services around the keyboard that a desktop does not have or does not need.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace plat {

// The desktop's equivalent of the handheld's idle-timer reset: one notice that the system and the display
// are in use, which restarts the sleep and screen-saver timers without holding them off for good.
void ResetIdleTimer() {
  SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
}

// A desktop has no soft input panel to raise or lower: nothing to do.
void ShowInputPanel(std::uint32_t) {}

// A desktop always takes hardware keyboard input: nothing to switch, and so always a success.
bool EnableHardwareKeyboard(std::uint32_t) {
  return true;
}

}  // namespace plat
