#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/local_event.h"
#include "platform/win32/win32_cast.h"

namespace plat {

// Creating an existing name opens that event; its state and reset mode stay as they are.
Handle CreateNamedEvent(const Char* name, bool manualReset, bool initiallySet) {
  HANDLE event = CreateEventW(nullptr, manualReset, initiallySet, win32::Wide(name));
  return event == nullptr ? 0 : win32::FromKernel(event);
}

// An automatic-reset event of the backend's own is only ever set and waited on.
bool PulseEvent(Handle event) {
  if (win32::AsLocalEvent(event) != nullptr) return false;
  return ::PulseEvent(win32::Kernel(event)) != FALSE;
}

bool SetEvent(Handle event) {
  if (win32::LocalEvent* local = win32::AsLocalEvent(event)) {
    win32::SetLocalEvent(local);
    return true;
  }
  return ::SetEvent(win32::Kernel(event)) != FALSE;
}

}  // namespace plat
