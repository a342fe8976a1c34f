#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

std::uintptr_t SetTimer(Window window, std::uintptr_t id, std::uint32_t ms) {
  return ::SetTimer(win32::Hwnd(window), id, ms, nullptr);
}

bool KillTimer(Window window, std::uintptr_t id) {
  return ::KillTimer(win32::Hwnd(window), id) != FALSE;
}

}  // namespace plat
