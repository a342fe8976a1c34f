// Unnamed automatic-reset events and the wait on one.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/thread_end.h"
#include "platform/win32/win32_cast.h"

namespace plat {

Handle CreateAutoResetEvent() {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event == nullptr ? 0 : win32::FromKernel(event);
}

bool WaitEvent(Handle event, std::uint32_t timeoutMs) {
  DWORD timeout = timeoutMs == kWaitForever ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (event == 0 || event == kInvalidHandle) return false;
  // A thread whose end is asked for leaves here, as at every blocking call of ours.
  return win32::WaitForObjectOrEnd(win32::Kernel(event), timeout) == WAIT_OBJECT_0;
}

}  // namespace plat
