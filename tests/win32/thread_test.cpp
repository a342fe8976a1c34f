// Threads, the lock and named events: entries without arguments, exit codes, ending a thread from
// outside (also one that has already ended), the lock under contention, and pulsing an event.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>
#include <initializer_list>

#include "platform/win32/lock_record.h"
#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

plat::Lock g_lock;
long g_counter = 0;
constexpr int kRounds = 20000;
volatile LONG g_waiting = 0;
volatile LONG g_woken = 0;
plat::Handle g_event = 0;

std::uint32_t CountUnderLock() {
  for (int i = 0; i < kRounds; ++i) {
    plat::EnterLock(&g_lock);
    const long seen = g_counter;
    if (i % 1000 == 0) plat::Sleep(0);  // give the other thread every chance to get in between
    g_counter = seen + 1;
    plat::LeaveLock(&g_lock);
  }
  return 0;
}

std::uint32_t ReturnSeven() {
  return 7;
}
std::uint32_t ExitWithNine() {
  plat::ExitThread(9);
}
std::uint32_t SleepForever() {
  InterlockedIncrement(&g_waiting);
  for (;;) plat::Sleep(1000);
}
std::uint32_t WaitForEvent() {
  InterlockedIncrement(&g_waiting);
  WaitForSingleObject(reinterpret_cast<HANDLE>(g_event), INFINITE);
  InterlockedIncrement(&g_woken);
  return 0;
}

std::uint32_t WaitForTheWakeUp() {
  InterlockedIncrement(&g_waiting);
  for (;;) plat::WaitEvent(g_event, plat::kWaitForever);
}

std::uint32_t WaitForTheLock() {
  InterlockedIncrement(&g_waiting);
  plat::EnterLock(&g_lock);
  InterlockedIncrement(&g_woken);  // must never get here: the ender holds the lock until it has ended
  plat::LeaveLock(&g_lock);
  return 0;
}
std::uint32_t YieldForever() {
  InterlockedIncrement(&g_waiting);
  for (;;) plat::Sleep(0);
}
// Blocked in a call that is not the platform layer's, then back in one of its calls.
std::uint32_t WaitOutsideThenSleep() {
  InterlockedIncrement(&g_waiting);
  WaitForSingleObject(reinterpret_cast<HANDLE>(g_event), INFINITE);
  InterlockedIncrement(&g_woken);
  plat::Sleep(10000);
  InterlockedIncrement(&g_woken);  // must never get here: the end was asked for before the sleep
  return 0;
}
// Its end is asked for while it waits outside the platform layer; then it finds the lock free.
std::uint32_t TakeTheFreeLockAfterTheSignal() {
  InterlockedIncrement(&g_waiting);
  WaitForSingleObject(reinterpret_cast<HANDLE>(g_event), INFINITE);
  plat::EnterLock(&g_lock);
  InterlockedIncrement(&g_woken);  // must never get here: an ended thread does not take the lock
  plat::LeaveLock(&g_lock);
  return 0;
}
std::uint32_t TakeTheLockTwice() {
  plat::EnterLock(&g_lock);
  InterlockedIncrement(&g_waiting);
  plat::EnterLock(&g_lock);
  InterlockedIncrement(&g_woken);  // must never get here: the lock is not recursive
  plat::LeaveLock(&g_lock);
  plat::LeaveLock(&g_lock);
  return 0;
}
DWORD WINAPI NotStartedByThePlatform(void*) {
  plat::Sleep(INFINITE);
  return 0;
}

DWORD ExitCode(plat::Handle thread) {
  DWORD code = 0;
  GetExitCodeThread(reinterpret_cast<HANDLE>(thread), &code);
  return code;
}

bool Ends(plat::Handle thread, DWORD ms) {
  return WaitForSingleObject(reinterpret_cast<HANDLE>(thread), ms) == WAIT_OBJECT_0;
}

void LockUnderContention() {
  plat::InitLock(&g_lock);
  g_counter = 0;
  const plat::Handle a = plat::CreateThread(CountUnderLock);
  const plat::Handle b = plat::CreateThread(CountUnderLock);
  CHECK(a != 0 && b != 0);
  CHECK(Ends(a, 10000) && Ends(b, 10000));
  CHECK_EQ(g_counter, 2L * kRounds);
  plat::CloseHandle(a);
  plat::CloseHandle(b);
  plat::DeleteLock(&g_lock);
}

void WaitUntilStarted() {
  while (g_waiting == 0) ::Sleep(1);
  ::Sleep(100);  // in its wait by now
}

// Whatever happens to the threads that use it, the lock is held by at most one live thread at a time and
// is handed over.
void LockKeepsItsPromises() {
  // An ended thread that meets the lock free leaves without it.
  plat::InitLock(&g_lock);
  g_event = plat::CreateNamedEvent(u"NimbraTestLockEvent", true, false);
  g_waiting = 0;
  g_woken = 0;
  const plat::Handle ended = plat::CreateThread(TakeTheFreeLockAfterTheSignal);
  WaitUntilStarted();
  CHECK(!plat::TerminateThread(ended, 3));  // still outside: the bounded wait gives up
  CHECK(plat::SetEvent(g_event));
  CHECK(Ends(ended, 2000));
  CHECK_EQ(ExitCode(ended), 3u);
  CHECK_EQ(g_woken, 0);
  CHECK_EQ(win32::RecordOf(&g_lock)->word, 0);
  plat::CloseHandle(ended);
  plat::CloseHandle(g_event);
  plat::DeleteLock(&g_lock);

  // A second take by the same thread waits: a thread id is no claim on the lock (an ended holder's id
  // goes to the next thread the system starts).
  plat::InitLock(&g_lock);
  g_waiting = 0;
  g_woken = 0;
  const plat::Handle twice = plat::CreateThread(TakeTheLockTwice);
  WaitUntilStarted();
  CHECK_EQ(g_woken, 0);
  CHECK(plat::TerminateThread(twice, 1));  // it waits in the lock, where an end reaches it
  plat::CloseHandle(twice);
  plat::DeleteLock(&g_lock);

  // A lock whose event the system could not make still hands over between contending threads.
  plat::InitLock(&g_lock);
  ::CloseHandle(win32::RecordOf(&g_lock)->wake);
  win32::RecordOf(&g_lock)->wake = nullptr;
  g_counter = 0;
  const plat::Handle a = plat::CreateThread(CountUnderLock);
  const plat::Handle b = plat::CreateThread(CountUnderLock);
  const bool bothEnded = Ends(a, 10000) && Ends(b, 10000);
  CHECK(bothEnded);
  CHECK_EQ(g_counter, 2L * kRounds);
  if (!bothEnded) {
    plat::TerminateThread(a, 1);
    plat::TerminateThread(b, 1);
  }
  plat::CloseHandle(a);
  plat::CloseHandle(b);
  plat::DeleteLock(&g_lock);
}

void ExitCodesAndEndingFromOutside() {
  const plat::Handle returns = plat::CreateThread(ReturnSeven);
  const plat::Handle exits = plat::CreateThread(ExitWithNine);
  const plat::Handle sleeper = plat::CreateThread(SleepForever);
  CHECK(Ends(returns, 2000) && Ends(exits, 2000));
  CHECK_EQ(ExitCode(returns), 7u);
  CHECK_EQ(ExitCode(exits), 9u);

  CHECK(!Ends(sleeper, 50));
  CHECK(plat::TerminateThread(sleeper, 2));
  CHECK(Ends(sleeper, 0));  // already ended on return: its callers go on as if it were
  CHECK_EQ(ExitCode(sleeper), 2u);

  // Ending a thread that has ended does nothing: its exit code stays.
  CHECK(plat::TerminateThread(sleeper, 5));
  CHECK(plat::TerminateThread(returns, 5));
  CHECK_EQ(ExitCode(sleeper), 2u);
  CHECK_EQ(ExitCode(returns), 7u);

  CHECK_EQ(plat::CreateThread(nullptr), 0);
  CHECK(!plat::TerminateThread(0, 1));
  for (plat::Handle thread : {returns, exits, sleeper}) CHECK(plat::CloseHandle(thread));
  CHECK(!plat::CloseHandle(0));
  CHECK(!plat::CloseHandle(plat::kInvalidHandle));
}

// Nothing is ended at an arbitrary point: an end request makes the worker leave at its next blocking
// platform call, which returns at once for it, with the requested exit code; the ender holds the lock all
// along, as the product's enders do, and the waiter leaves without taking it.
void EndsAtTheNextPlatformCall() {
  plat::InitLock(&g_lock);
  struct Case {
    const char* what;
    plat::ThreadEntry entry;
  };
  g_event = plat::CreateAutoResetEvent();
  for (const Case& c : {Case{"sleeping", SleepForever}, Case{"waiting for the lock", WaitForTheLock},
                        Case{"waiting for a wake-up", WaitForTheWakeUp}, Case{"yielding", YieldForever}}) {
    std::printf("  %s\n", c.what);
    g_waiting = 0;
    g_woken = 0;
    plat::EnterLock(&g_lock);
    const plat::Handle worker = plat::CreateThread(c.entry);
    WaitUntilStarted();
    const DWORD before = GetTickCount();
    CHECK(plat::TerminateThread(worker, 3));
    CHECK(GetTickCount() - before < 1000);
    CHECK(Ends(worker, 0));
    CHECK_EQ(ExitCode(worker), 3u);
    CHECK_EQ(g_woken, 0);
    plat::LeaveLock(&g_lock);
    CHECK(plat::CloseHandle(worker));
  }
  // The lock is free for the next one: the waiter that was ended did not keep it.
  const plat::Handle a = plat::CreateThread(CountUnderLock);
  CHECK(Ends(a, 10000));
  plat::CloseHandle(a);
  plat::DeleteLock(&g_lock);

  // An end asked for at any moment of a wait's start, over and over, still ends it: the request is never
  // missed between the waiter's look at it and its sleep. The set that the end left alone is still there.
  int ended = 0;
  constexpr int kStarts = 300;
  for (int i = 0; i < kStarts; ++i) {
    g_waiting = 0;
    const plat::Handle worker = plat::CreateThread(i % 2 == 0 ? WaitForTheWakeUp : SleepForever);
    while (g_waiting == 0) ::Sleep(0);
    for (int spin = 0; spin < (i % 7) * 50; ++spin) YieldProcessor();
    if (plat::TerminateThread(worker, 8) && ExitCode(worker) == 8) ++ended;
    plat::CloseHandle(worker);
  }
  CHECK_EQ(ended, kStarts);
  plat::SetEvent(g_event);
  CHECK(plat::WaitEvent(g_event, 0));
  plat::CloseHandle(g_event);
}

// A worker inside someone else's call is not cut short: the end waits a bounded while and says that the
// thread has not ended; the worker leaves at its next platform call, with the exit code asked for.
void EndWaitsForAWorkerOutside() {
  g_event = plat::CreateNamedEvent(u"NimbraTestOutsideEvent", true, false);
  g_waiting = 0;
  g_woken = 0;
  const plat::Handle worker = plat::CreateThread(WaitOutsideThenSleep);
  WaitUntilStarted();
  CHECK(!plat::TerminateThread(worker, 4));
  CHECK(!Ends(worker, 0));
  CHECK(plat::SetEvent(g_event));
  CHECK(Ends(worker, 2000));
  CHECK_EQ(g_woken, 1);
  CHECK_EQ(ExitCode(worker), 4u);
  // A second request after the end changes nothing.
  CHECK(plat::TerminateThread(worker, 5));
  CHECK_EQ(ExitCode(worker), 4u);
  plat::CloseHandle(worker);
  plat::CloseHandle(g_event);

  // A thread that the platform layer did not start is not ended through it.
  HANDLE foreign = ::CreateThread(nullptr, 0, NotStartedByThePlatform, nullptr, 0, nullptr);
  CHECK(!plat::TerminateThread(reinterpret_cast<plat::Handle>(foreign), 6));
  CHECK(WaitForSingleObject(foreign, 0) == WAIT_TIMEOUT);
  ::CloseHandle(foreign);  // left asleep until the test program ends
}

bool Signalled(plat::Handle event) {
  return WaitForSingleObject(reinterpret_cast<HANDLE>(event), 0) == WAIT_OBJECT_0;
}

void NamedEvents() {
  // One name, one event: what is set through one handle is seen through the other.
  const plat::Handle first = plat::CreateNamedEvent(u"NimbraTestEvent", false, false);
  const plat::Handle second = plat::CreateNamedEvent(u"NimbraTestEvent", false, false);
  CHECK(first != 0 && second != 0);
  CHECK(plat::SetEvent(first));
  CHECK(Signalled(second));
  CHECK(!Signalled(first));  // auto-reset: the wait above took it

  // A pulse wakes the thread that waits and leaves the event unset; with nobody waiting it does nothing.
  g_event = first;
  g_waiting = 0;
  g_woken = 0;
  const plat::Handle waiter = plat::CreateThread(WaitForEvent);
  while (g_waiting == 0) plat::Sleep(1);
  plat::Sleep(100);  // the waiter is in its wait by now
  CHECK(plat::PulseEvent(second));
  CHECK(Ends(waiter, 2000));
  CHECK_EQ(g_woken, 1);
  CHECK(!Signalled(first));
  CHECK(plat::PulseEvent(first));
  CHECK(!Signalled(first));

  // Manual reset and initially set, as the settings program creates "WriteEvent".
  const plat::Handle manual = plat::CreateNamedEvent(u"NimbraTestManualEvent", true, true);
  CHECK(Signalled(manual) && Signalled(manual));

  for (plat::Handle handle : {first, second, waiter, manual}) plat::CloseHandle(handle);
}

}  // namespace

void RunThreadTests() {
  check::Group("two threads count exactly under the lock", LockUnderContention);
  check::Group("the lock: never taken by an ended thread, not recursive, handed over without its event",
               LockKeepsItsPromises);
  check::Group("exit codes, and ending a thread from outside", ExitCodesAndEndingFromOutside);
  check::Group("an end request ends a worker at its next platform call", EndsAtTheNextPlatformCall);
  check::Group("a worker outside the platform layer ends at its next call", EndWaitsForAWorkerOutside);
  check::Group("named events: one event per name, set and pulse", NamedEvents);
}
