#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

// Creating an existing name opens that event; its state and reset mode stay as they are.
Handle CreateNamedEvent(const Char* name, bool manualReset, bool initiallySet) {
  HANDLE event = CreateEventW(nullptr, manualReset, initiallySet, win32::Wide(name));
  return event == nullptr ? 0 : win32::FromKernel(event);
}

bool PulseEvent(Handle event) {
  return ::PulseEvent(win32::Kernel(event)) != FALSE;
}

bool SetEvent(Handle event) {
  return ::SetEvent(win32::Kernel(event)) != FALSE;
}

}  // namespace plat
