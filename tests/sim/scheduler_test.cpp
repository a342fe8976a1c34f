// The scheduler: virtual time, one thread at a time, seeded interleavings, ending threads from outside, locks
// and deadlocks.
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

// The tests start simulated threads from lambdas, move the virtual clock from the test thread, and
// then compare captured variables, the clock and the simulator's recorded errors with exact
// expected values. Simulated threads make progress only while the test thread gives them time,
// through a run call or through a plat call that waits, such as ending a starved thread. Each
// world begins with a Reset, which also ends threads left from the world before. Lock misuse is
// reported as text in the error list, so the tests look for phrases in it.
bool HasErrorContaining(const std::string& part) {
  for (const auto& e : sim::Errors()) {
    if (e.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(VirtualTime, SleepsEndAtExactVirtualTimesAndRunUntilStopsThere) {
  sim::Reset();
  std::vector<std::uint32_t> wakes;
  sim::StartThread([&] {
    for (int i = 0; i < 3; ++i) {
      plat::Sleep(250);
      wakes.push_back(plat::GetTickCount());
    }
  });
  // The target lies between the second wake at 500 and the third at 750, so the clock has to stop
  // at 600 itself and not at the last wake.
  sim::RunUntil(600);
  EXPECT_EQ(sim::Now(), 600u);
  EXPECT_EQ(wakes, (std::vector<std::uint32_t>{250, 500}));
  // Running on from 600 passes the third wake at 750, after which the loop is done and no thread
  // stays alive.
  sim::RunFor(1000);
  EXPECT_EQ(wakes, (std::vector<std::uint32_t>{250, 500, 750}));
  EXPECT_EQ(sim::LiveThreadCount(), 0);
  EXPECT_TRUE(sim::Errors().empty());
}

TEST(VirtualTime, ThreadsDueAtTheTargetRunBeforeRunUntilReturns) {
  sim::Reset();
  bool ran = false;
  sim::StartThread([&] {
    plat::Sleep(100);
    ran = true;
  });
  sim::RunUntil(100);
  EXPECT_TRUE(ran);
}

TEST(VirtualTime, RunUntilConditionStopsWhenTheConditionHolds) {
  sim::Reset();
  int count = 0;
  sim::StartThread([&] {
    for (;;) {
      plat::Sleep(10);
      ++count;
    }
  });
  // Five sleeps of 10 ms bring the count to 5 at time 50, so the run ends there and not at its
  // limit of 1000.
  EXPECT_TRUE(sim::RunUntilCondition([&] { return count == 5; }, 1000));
  EXPECT_EQ(sim::Now(), 50u);
  // The limit is an absolute time and not a duration: starting from 50, the clock ends at 200 and
  // not at 250. The count is nowhere near 1000 by then, hence the false result.
  EXPECT_FALSE(sim::RunUntilCondition([&] { return count == 1000; }, 200));
  EXPECT_EQ(sim::Now(), 200u);
}

// Two workers that share a counter under a lock and log their turns: the log shows the interleaving.
std::string Interleaving(std::uint64_t seed) {
  sim::Options options;
  options.seed = seed;
  options.switchPerMille = 500;
  sim::Reset(options);
  // Static storage lets the thread lambdas use the lock without capturing it. The same object
  // serves each call, so it is initialised again after each Reset.
  static plat::Lock lock;
  plat::InitLock(&lock);
  std::string log;
  for (char name : {'a', 'b', 'c'}) {
    sim::StartThread([&log, name] {
      for (int i = 0; i < 6; ++i) {
        plat::EnterLock(&lock);
        log += name;
        plat::LeaveLock(&lock);
        // The key event comes after the release, outside the lock, so the trace can show an order
        // of its own beside the one in the log.
        plat::InjectKeyEvent(static_cast<std::uint8_t>(name), 0, 0, 0);
        // The sleeps alternate between 0 and 1 ms, which makes 3 ms for the six turns of a thread,
        // far below the 100 ms that the run allows.
        plat::Sleep(i % 2);
      }
    });
  }
  sim::RunUntil(100);
  EXPECT_TRUE(sim::Errors().empty());
  return log + "|" + sim::FormatTrace(sim::Trace());
}

TEST(Determinism, OneSeedGivesTheSameRunEveryTime) {
  for (std::uint64_t seed : {1u, 7u, 42u}) {
    EXPECT_EQ(Interleaving(seed), Interleaving(seed)) << "seed " << seed;
  }
}

TEST(Determinism, DifferentSeedsExploreDifferentInterleavings) {
  std::set<std::string> runs;
  // The set drops equal runs, so its size is the number of distinct interleavings. Asking for 4
  // out of 8 leaves room for seeds that happen to coincide.
  for (std::uint64_t seed = 1; seed <= 8; ++seed) runs.insert(Interleaving(seed));
  EXPECT_GE(runs.size(), 4u);
}

// Raises the flag from its destructor, so a true flag proves that the thread's stack was unwound
// and not just abandoned.
struct Guard {
  bool* flag;
  ~Guard() { *flag = true; }
};

TEST(EndingThreads, AThreadEndedFromOutsideIsUnwoundAndKeepsItsExitCode) {
  sim::Reset();
  bool unwound = false;
  bool pastSleep = false;
  plat::Handle t = sim::StartThread([&] {
    Guard guard{&unwound};
    plat::Sleep(1000);
    pastSleep = true;
  });
  sim::RunUntil(10);
  ASSERT_FALSE(sim::ThreadEnded(t));
  EXPECT_TRUE(plat::TerminateThread(t, 2));
  EXPECT_TRUE(sim::ThreadEnded(t));
  EXPECT_TRUE(plat::TerminateThread(t, 5)) << "ending an ended thread does nothing";
  // Runs past 1000, when the sleep would have ended, to show that the thread does not resume.
  sim::RunUntil(2000);
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(pastSleep);
  std::uint32_t code = 0;
  EXPECT_TRUE(sim::ThreadExitCode(t, &code));
  EXPECT_EQ(code, 2u);
  EXPECT_TRUE(sim::Errors().empty());
  // Both calls are on record, the late one marked as coming after the end; the exit code stays the
  // 2 of the first call.
  auto ends = sim::ThreadEndsFromOutside();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_FALSE(ends[0].alreadyEnded);
  EXPECT_TRUE(ends[1].alreadyEnded);
}

// A thread kept from running cannot honour an end: the ender waits for it a bounded 2 s. A starvation that
// is over within them makes the end wait for it and succeed; a longer one makes it fail, with the thread
// still running (not ended), and the thread then ends, without running its code again, once it may run.
TEST(EndingThreads, AStarvedThreadEndsOnlyWhenItMayRunAgain) {
  struct Case {
    std::uint32_t starvedForMs;
    bool endedInTime;
    // The earlier of two times: the end of the starvation, or 2000 ms after the call made at 10.
    // For 500 that is 510, for 5000 it is 2010.
    std::uint32_t endReturnsAt;
  };
  // The middle cases sit on either side of the limit: 10 + 1999 = 2009 is still in time, while 10
  // + 2001 = 2011 comes 1 ms after the ender gave up at 2010.
  const Case cases[] = {{500, true, 510}, {1999, true, 2009}, {2001, false, 2010}, {5000, false, 2010}};
  for (const Case& c : cases) {
    SCOPED_TRACE("starved for " + std::to_string(c.starvedForMs) + " ms");
    sim::Reset();
    bool pastSleep = false;
    plat::Handle t = sim::StartThread([&] {
      plat::Sleep(1000);
      pastSleep = true;
    });
    sim::RunUntil(10);
    sim::StarveThread(t, 10, c.starvedForMs);
    EXPECT_EQ(plat::TerminateThread(t, 3), c.endedInTime);
    EXPECT_EQ(sim::Now(), c.endReturnsAt);
    EXPECT_EQ(sim::ThreadEnded(t), c.endedInTime);
    // In the cases that ended in time the clock already stands here. In the other two it moves on,
    // from 2010 to 2011 or to 5010.
    sim::RunUntil(10 + c.starvedForMs);
    EXPECT_TRUE(sim::ThreadEnded(t)) << "the end asked for takes effect when the thread may run";
    EXPECT_TRUE(plat::TerminateThread(t, 4));
    sim::RunFor(100);
    // In the three longer cases the sleep was due at 1000, in the middle of the starvation, so
    // this also shows that a pending end wins over a sleep that is already over.
    EXPECT_FALSE(pastSleep);
    std::uint32_t code = 0;
    EXPECT_TRUE(sim::ThreadExitCode(t, &code));
    EXPECT_EQ(code, 3u) << "the first end asked for gives the exit code";
    EXPECT_TRUE(sim::Errors().empty());
  }
}

TEST(EndingThreads, EndingAThreadThatHoldsALockIsAnErrorAndFreesTheLock) {
  sim::Reset();
  static plat::Lock lock;
  plat::InitLock(&lock);
  plat::Handle holder = sim::StartThread([] {
    plat::EnterLock(&lock);
    plat::Sleep(1000);
    plat::LeaveLock(&lock);
  });
  sim::SetThreadName(holder, "holder");
  bool waiterGotIt = false;
  sim::StartThread([&] {
    plat::Sleep(10);
    plat::EnterLock(&lock);
    waiterGotIt = true;
    plat::LeaveLock(&lock);
  });
  // By now the waiter has been blocked since 10, and the holder would keep the lock until 1000.
  sim::RunUntil(50);
  EXPECT_TRUE(sim::LockHeld(&lock));
  // The holder is ended inside its sleep and never reaches its own release, so the waiter can go
  // on only if the simulator frees the lock.
  plat::TerminateThread(holder, 2);
  EXPECT_TRUE(HasErrorContaining("thread holder ended while holding a lock"));
  sim::RunUntil(100);
  EXPECT_TRUE(waiterGotIt);
  EXPECT_FALSE(sim::LockHeld(&lock));
}

TEST(EndingThreads, ExitThreadUnwindsTheCaller) {
  sim::Reset();
  bool unwound = false;
  bool after = false;
  plat::Handle t = sim::StartThread([&] {
    Guard guard{&unwound};
    plat::ExitThread(9);
    after = true;
  });
  sim::RunUntil(1);
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(after);
  std::uint32_t code = 0;
  EXPECT_TRUE(sim::ThreadExitCode(t, &code));
  EXPECT_EQ(code, 9u);
}

TEST(EndingThreads, ResetEndsEveryThreadAndFreesLocksOfDeadThreads) {
  sim::Reset();
  static plat::Lock lock;
  plat::InitLock(&lock);
  bool unwound = false;
  sim::StartThread([&] {
    Guard guard{&unwound};
    plat::EnterLock(&lock);
    plat::Sleep(100000);
  });
  sim::RunUntil(5);
  EXPECT_TRUE(sim::LockHeld(&lock));
  // The lock is not initialised again after this Reset, so the checks that follow depend on Reset
  // having freed it. The guard's flag is set although the clock never came near 100000.
  sim::Reset();
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(sim::LockHeld(&lock));
  EXPECT_EQ(sim::LiveThreadCount(), 0);
  plat::EnterLock(&lock);  // the lock works in the new world
  plat::LeaveLock(&lock);
  EXPECT_TRUE(sim::Errors().empty());
}

TEST(Locks, ReleasingALockThatIsNotHeldAndTakingItTwiceAreErrors) {
  sim::Reset();
  static plat::Lock lock;
  plat::InitLock(&lock);
  plat::LeaveLock(&lock);
  EXPECT_TRUE(HasErrorContaining("released a lock that it does not hold"));
  plat::EnterLock(&lock);
  // Taking the lock again is reported but does not block the caller. The two takes are then paired
  // with two releases, after which the lock has to be free.
  plat::EnterLock(&lock);
  EXPECT_TRUE(HasErrorContaining("took a lock that it already holds"));
  plat::LeaveLock(&lock);
  plat::LeaveLock(&lock);
  EXPECT_FALSE(sim::LockHeld(&lock));
}

TEST(Locks, TwoThreadsTakingTwoLocksInOppositeOrderAreReportedAsADeadlock) {
  sim::Reset();
  static plat::Lock first, second;
  plat::InitLock(&first);
  plat::InitLock(&second);
  plat::Handle a = sim::StartThread([] {
    plat::EnterLock(&first);
    // The sleep lets the other thread take its first lock before either asks for its second.
    // Without it, one thread could take both locks before the other starts, and there would be no
    // deadlock.
    plat::Sleep(5);
    plat::EnterLock(&second);
  });
  plat::Handle b = sim::StartThread([] {
    plat::EnterLock(&second);
    plat::Sleep(5);
    plat::EnterLock(&first);
  });
  sim::SetThreadName(a, "a");
  sim::SetThreadName(b, "b");
  sim::RunUntil(100);  // returns instead of hanging
  EXPECT_EQ(sim::Now(), 100u);
  // Both threads are stuck, yet the circle is reported once.
  ASSERT_EQ(sim::Errors().size(), 1u);
  EXPECT_NE(sim::Errors()[0].find("deadlock"), std::string::npos);
  EXPECT_NE(sim::Errors()[0].find("thread a waits for a lock held by thread b"), std::string::npos);
}

TEST(Locks, TheTestThreadWaitingForALockThatCanNeverComeGetsControlBack) {
  sim::Reset();
  static plat::Lock lock;
  plat::InitLock(&lock);
  sim::StartThread([] {
    plat::EnterLock(&lock);
    plat::Message m;
    plat::GetMessage(&m);  // nothing ever arrives
  });
  // Gives the thread its turn to take the lock before the test thread asks for it.
  sim::RunUntil(1);
  // The holder waits for a message that never comes, so no amount of virtual time would free the
  // lock. The call has to record the error and return, or the test would hang.
  plat::EnterLock(&lock);
  EXPECT_TRUE(HasErrorContaining("the test thread waits for a lock"));
}

// Two threads that sleep 6 ms and share a lock, for an hour of virtual time: the cost is the hand-overs only.
TEST(VirtualTime, AnHourOfVirtualTimeCostsLittleRealTime) {
  sim::Reset();
  static plat::Lock lock;
  plat::InitLock(&lock);
  long turns[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    sim::StartThread([&turns, i] {
      for (;;) {
        plat::EnterLock(&lock);
        ++turns[i];
        plat::LeaveLock(&lock);
        plat::Sleep(6);
      }
    });
  }
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  const std::uint32_t span = 5 * 60 * 1000;  // the sanitizers make every hand-over slow
#else
  const std::uint32_t span = 60 * 60 * 1000;
#endif
  auto start = std::chrono::steady_clock::now();
  sim::RunUntil(span);
  // Real time is printed and not checked, so a slow machine cannot fail the test.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%u ms of virtual time with two threads took %.3f s of real time\n", span, seconds);
  // The first turn is at time 0 and the last one exactly at the end of the span, hence the added
  // 1: 3600000 / 6 + 1 = 600001 turns for the hour, or 50001 for five minutes.
  EXPECT_EQ(turns[0], span / 6 + 1);
  EXPECT_EQ(turns[1], span / 6 + 1);
  EXPECT_TRUE(sim::Errors().empty());
}

}  // namespace
