// The lock, kept inside the caller's opaque storage (lock_record.h): a word taken with atomic operations
// while nobody else wants it, and an auto-reset event for the threads that wait. A critical section would
// serve the same, but a thread waiting to enter one cannot be woken for its end (thread_end.h); this wait
// is waited for together with the end event. A kernel mutex could be too, but every take of one is a call
// into the system, which the output thread's poll would pay every few milliseconds.
//
// Whoever waits has set the word to 2 first, so the release that follows sets the event; the event stays
// set until a waiter takes it, so no wake-up is lost, and a waiter woken for nothing just tries again.
// The lock is not recursive and knows no owner: a thread id says nothing once its thread has ended (the
// system gives the id to the next thread), and the simulated handheld reports a recursive take as the
// fault it is. A thread whose end is asked for never takes the lock, not even a free one, so that it
// cannot leave holding it.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/lock_record.h"
#include "platform/win32/thread_end.h"

namespace plat {

void InitLock(Lock* lock) {
  win32::LockRecord* record = win32::RecordOf(lock);
  record->word = 0;
  record->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

void EnterLock(Lock* lock) {
  win32::LockRecord* record = win32::RecordOf(lock);
  win32::LeaveIfEndRequested();
  LONG seen = InterlockedCompareExchange(&record->word, 1, 0);
  while (seen != 0) {
    if (seen == 2 || InterlockedCompareExchange(&record->word, 2, 1) != 0) {
      // Without its event (the system had none to give at the set-up) a waiter looks again every
      // millisecond instead of sleeping until a release that could never wake it.
      win32::WaitForObjectOrEnd(record->wake, record->wake == nullptr ? 1 : INFINITE);
    }
    seen = InterlockedCompareExchange(&record->word, 2, 0);
  }
}

void LeaveLock(Lock* lock) {
  win32::LockRecord* record = win32::RecordOf(lock);
  if (InterlockedExchange(&record->word, 0) == 2 && record->wake != nullptr) ::SetEvent(record->wake);
}

void DeleteLock(Lock* lock) {
  win32::LockRecord* record = win32::RecordOf(lock);
  if (record->wake != nullptr) ::CloseHandle(record->wake);
  record->wake = nullptr;
}

}  // namespace plat
