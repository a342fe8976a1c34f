// A sleep on a thread that a library's host owns (the package installer's). Our own threads sleep through
// Sleep, which also honours their end requests; that machinery would more than double the size of a small
// library that never runs a thread of its own.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace plat {

void SleepOnHostThread(std::uint32_t ms) {
  ::Sleep(ms);
}

}  // namespace plat
