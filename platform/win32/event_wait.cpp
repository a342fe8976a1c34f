// Unnamed automatic-reset events and the wait on one.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

Handle CreateAutoResetEvent() {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event == nullptr ? 0 : win32::FromKernel(event);
}

bool WaitEvent(Handle event, std::uint32_t timeoutMs) {
  DWORD timeout = timeoutMs == kWaitForever ? INFINITE : static_cast<DWORD>(timeoutMs);
  return WaitForSingleObject(win32::Kernel(event), timeout) == WAIT_OBJECT_0;
}

}  // namespace plat
