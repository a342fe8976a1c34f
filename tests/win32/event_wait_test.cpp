// The output thread's wake-up: an unnamed automatic-reset event and the wait on it, and the monotonic clock
// that its deadlines are counted on.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

plat::Handle g_wake = 0;

std::uint32_t SetAfterAWhile() {
  plat::Sleep(50);
  plat::SetEvent(g_wake);
  return 0;
}

void AWaitEndsAtTheSetAndUsesItUp() {
  g_wake = plat::CreateAutoResetEvent();
  CHECK(g_wake != 0);
  CHECK(!plat::WaitEvent(g_wake, 0));  // created clear
  plat::SetEvent(g_wake);
  CHECK(plat::WaitEvent(g_wake, 0));
  CHECK(!plat::WaitEvent(g_wake, 0));  // the set was used up by the wait

  // A wait without a time-out ends when another thread sets the event.
  plat::Handle setter = plat::CreateThread(SetAfterAWhile);
  const std::uint64_t before = plat::GetMonotonicMs();
  CHECK(plat::WaitEvent(g_wake, plat::kWaitForever));
  CHECK(plat::GetMonotonicMs() - before >= 40);
  WaitForSingleObject(reinterpret_cast<HANDLE>(setter), 5000);
  plat::CloseHandle(setter);
  plat::CloseHandle(g_wake);
  CHECK(!plat::WaitEvent(0, 0));
}

void ATimedWaitEndsAtItsTimeOut() {
  plat::Handle wake = plat::CreateAutoResetEvent();
  const std::uint64_t before = plat::GetMonotonicMs();
  CHECK(!plat::WaitEvent(wake, 30));
  const std::uint64_t waited = plat::GetMonotonicMs() - before;
  CHECK(waited >= 25);
  CHECK(waited < 2000);
  plat::CloseHandle(wake);
}

void TheClockNeverGoesBackAndCountsMilliseconds() {
  std::uint64_t last = plat::GetMonotonicMs();
  for (int i = 0; i < 10000; ++i) {
    const std::uint64_t now = plat::GetMonotonicMs();
    CHECK(now >= last);
    last = now;
  }
  const std::uint64_t before = plat::GetMonotonicMs();
  plat::Sleep(100);
  const std::uint64_t slept = plat::GetMonotonicMs() - before;
  CHECK(slept >= 90);
  CHECK(slept < 2000);
}

}  // namespace

void RunEventWaitTests() {
  check::Group("a wait ends at the set and uses it up", AWaitEndsAtTheSetAndUsesItUp);
  check::Group("a timed wait ends at its time-out", ATimedWaitEndsAtItsTimeOut);
  check::Group("the monotonic clock", TheClockNeverGoesBackAndCountsMilliseconds);
}
