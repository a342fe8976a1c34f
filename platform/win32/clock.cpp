// The monotonic clock for deadlines. The tick count moves in steps of the system timer (often 10 to 16 ms),
// too coarse for waits cut into slices of a few ms; the performance counter is exact and never goes back.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace plat {

std::uint64_t GetMonotonicMs() {
  // Read at every call: the frequency is fixed at boot and the read is cheap, and a function-local static
  // would bring in the thread-safe initialisation guard with the runtime's exception machinery.
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  const std::uint64_t frequency = static_cast<std::uint64_t>(f.QuadPart);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::uint64_t ticks = static_cast<std::uint64_t>(now.QuadPart);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

}  // namespace plat
