// Private to the Windows backend: a thread-local slot allocated at its first use, once per process, without
// the compiler's thread_local (which would pull a threads library into every program).
#pragma once

#include "platform/win32/win32_system.h"

namespace win32 {

struct TlsSlot {
  INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  DWORD index = TLS_OUT_OF_INDEXES;

  // Allocates the slot the first time; false when the system has none left.
  bool Ready() { return InitOnceExecuteOnce(&once, Allocate, this, nullptr) != FALSE; }

 private:
  static BOOL CALLBACK Allocate(INIT_ONCE*, void* slot, void**) {
    auto* self = static_cast<TlsSlot*>(slot);
    self->index = TlsAlloc();
    return self->index != TLS_OUT_OF_INDEXES;
  }
};

}  // namespace win32
