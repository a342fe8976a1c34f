// Private to the Windows backend: the lock's record inside the caller's opaque storage (lock.cpp), named
// here so that the backend's tests can set up the states that are hard to reach on purpose (a lock whose
// event could not be made, a lock left taken).
#pragma once

#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace win32 {

// The word: 0 free, 1 taken, 2 taken and someone may wait. `wake` is nullptr when its creation failed.
struct LockRecord {
  volatile LONG word;
  HANDLE wake;
};

static_assert(sizeof(LockRecord) <= sizeof(plat::Lock::opaque));
static_assert(alignof(LockRecord) <= alignof(plat::Lock));

inline LockRecord* RecordOf(plat::Lock* lock) {
  return reinterpret_cast<LockRecord*>(lock->opaque);
}

}  // namespace win32
