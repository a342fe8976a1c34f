// The lock, kept inside the caller's opaque storage: a word taken with atomic operations while nobody
// else wants it, and an auto-reset event for the threads that wait. A critical section would serve the
// same, but a thread waiting to enter one cannot be woken for its end (thread_end.h); this wait is
// waited for together with the end event. A kernel mutex could be too, but every take of one is a call
// into the system, which the output thread's poll would pay every few milliseconds.
//
// The word: 0 free, 1 taken, 2 taken and someone may wait. Whoever waits has set it to 2 first, so the
// release that follows sets the event; the event stays set until a waiter takes it, so no wake-up is
// lost, and a waiter woken for nothing just tries again. The owner may enter again, like a critical
// section; the simulated handheld reports such a recursive take, this backend does not.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/thread_end.h"

namespace plat {

namespace {

struct LockRecord {
  volatile LONG word;
  DWORD owner;
  LONG depth;
  HANDLE wake;
};

static_assert(sizeof(LockRecord) <= sizeof(Lock::opaque));
static_assert(alignof(LockRecord) <= alignof(Lock));

LockRecord* Record(Lock* lock) {
  return reinterpret_cast<LockRecord*>(lock->opaque);
}

}  // namespace

void InitLock(Lock* lock) {
  LockRecord* record = Record(lock);
  record->word = 0;
  record->owner = 0;
  record->depth = 0;
  record->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

void EnterLock(Lock* lock) {
  LockRecord* record = Record(lock);
  const DWORD me = GetCurrentThreadId();
  if (record->owner == me) {
    ++record->depth;
    return;
  }
  LONG seen = InterlockedCompareExchange(&record->word, 1, 0);
  while (seen != 0) {
    if (seen == 2 || InterlockedCompareExchange(&record->word, 2, 1) != 0) {
      win32::WaitForObjectOrEnd(record->wake, INFINITE);
    }
    seen = InterlockedCompareExchange(&record->word, 2, 0);
  }
  record->owner = me;
  record->depth = 1;
}

void LeaveLock(Lock* lock) {
  LockRecord* record = Record(lock);
  if (--record->depth > 0) return;
  record->owner = 0;
  if (InterlockedExchange(&record->word, 0) == 2) ::SetEvent(record->wake);
}

void DeleteLock(Lock* lock) {
  LockRecord* record = Record(lock);
  if (record->wake != nullptr) ::CloseHandle(record->wake);
  record->wake = nullptr;
}

}  // namespace plat
