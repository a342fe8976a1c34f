// The lock is a critical section kept inside the caller's opaque storage. A critical section lets its
// owner enter again; the simulated handheld reports such a recursive take, this backend does not.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace plat {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(Lock::opaque));
static_assert(alignof(CRITICAL_SECTION) <= alignof(Lock));

namespace {

CRITICAL_SECTION* Section(Lock* lock) {
  return reinterpret_cast<CRITICAL_SECTION*>(lock->opaque);
}

}  // namespace

void InitLock(Lock* lock) {
  InitializeCriticalSection(Section(lock));
}
void EnterLock(Lock* lock) {
  EnterCriticalSection(Section(lock));
}
void LeaveLock(Lock* lock) {
  LeaveCriticalSection(Section(lock));
}
void DeleteLock(Lock* lock) {
  DeleteCriticalSection(Section(lock));
}

}  // namespace plat
