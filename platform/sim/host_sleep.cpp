// A sleep on a thread that a library's host owns: on the simulated handheld every thread is simulated, and
// such a thread sleeps in virtual time like any other.
#include "platform/platform.h"

namespace plat {

void SleepOnHostThread(std::uint32_t ms) {
  Sleep(ms);
}

}  // namespace plat
