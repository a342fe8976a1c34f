// The monotonic clock for deadlines. The tick count moves in steps of the system timer (often 10 to 16 ms),
// too coarse for waits cut into slices of a few ms; the performance counter is exact and never goes back.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace plat {

std::uint64_t GetMonotonicMs() {
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::uint64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::uint64_t ticks = static_cast<std::uint64_t>(now.QuadPart);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

}  // namespace plat
