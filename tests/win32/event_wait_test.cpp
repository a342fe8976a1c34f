// The output thread's wake-up: an unnamed automatic-reset event and the wait on it, and the monotonic clock
// that its deadlines are counted on.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <initializer_list>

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

// Two threads hand a turn back and forth through two events, one side waiting in short timed waits: a set
// that a wait misses, or that a time-out swallows, stops the exchange.
constexpr int kTurns = 20000;
plat::Handle g_ping = 0;
plat::Handle g_pong = 0;
volatile LONG g_answered = 0;

std::uint32_t AnswerEveryTurn() {
  for (int turn = 0; turn < kTurns; ++turn) {
    while (!plat::WaitEvent(g_ping, 1)) {
    }
    InterlockedIncrement(&g_answered);
    plat::SetEvent(g_pong);
  }
  return 0;
}

void NoSetIsLostBetweenTwoThreads() {
  g_ping = plat::CreateAutoResetEvent();
  g_pong = plat::CreateAutoResetEvent();
  g_answered = 0;
  const plat::Handle answerer = plat::CreateThread(AnswerEveryTurn);
  int turns = 0;
  for (; turns < kTurns; ++turns) {
    plat::SetEvent(g_ping);
    if (!plat::WaitEvent(g_pong, 5000)) break;
  }
  CHECK_EQ(turns, kTurns);
  CHECK_EQ(g_answered, static_cast<LONG>(kTurns));
  CHECK(WaitForSingleObject(reinterpret_cast<HANDLE>(answerer), 5000) == WAIT_OBJECT_0);
  CHECK(!plat::WaitEvent(g_ping, 0) && !plat::WaitEvent(g_pong, 0));  // nothing left over
  for (plat::Handle handle : {answerer, g_ping, g_pong}) plat::CloseHandle(handle);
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
  check::Group("no set is lost between two threads", NoSetIsLostBetweenTwoThreads);
  check::Group("the monotonic clock", TheClockNeverGoesBackAndCountsMilliseconds);
}
