// A sent message whose sender waits a bounded time (SendMessageTimeout). What becomes of a message that
// timed out is the system's affair: Wine withdraws it from the window's queue.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool SendMessageWithTimeout(Window window, std::uint32_t message, WParam wParam, LParam lParam,
                            std::uint32_t timeoutMs, LResult* result) {
  DWORD_PTR answer = 0;
  const LRESULT done =
      SendMessageTimeoutW(win32::Hwnd(window), message, wParam, lParam, SMTO_NORMAL, timeoutMs, &answer);
  if (result != nullptr) {
    *result = done != 0 ? static_cast<LResult>(answer) : 0;
  }
  return done != 0;
}

}  // namespace plat
