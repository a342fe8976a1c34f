// Unnamed automatic-reset events and the wait on one: this backend's own (local_event.h) where the system
// can wait on a word of memory, a kernel event otherwise.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/address_wait.h"
#include "platform/win32/local_event.h"
#include "platform/win32/thread_end.h"
#include "platform/win32/win32_cast.h"

namespace win32 {

void SetLocalEvent(LocalEvent* event) {
  InterlockedOr(&event->word, 1);
  address_wait::WakeOne(&event->word);
}

void FreeLocalEvent(LocalEvent* event) {
  HeapFree(GetProcessHeap(), 0, event);
}

}  // namespace win32

namespace plat {

namespace {

// Takes the set, if there is one: true when this wait used it up.
bool TakeSet(win32::LocalEvent* event, LONG* seen) {
  for (;;) {
    const LONG word = event->word;
    *seen = word;
    if ((word & 1) == 0) return false;
    if (InterlockedCompareExchange(&event->word, word & ~1, word) == word) return true;
  }
}

bool WaitLocalEvent(win32::LocalEvent* event, DWORD timeout) {
  const std::uint64_t start = GetMonotonicMs();
  for (;;) {
    LONG seen = 0;
    if (TakeSet(event, &seen)) return true;
    const DWORD left = win32::address_wait::TimeLeft(start, timeout);
    if (left == 0) return false;
    // A thread whose end is asked for leaves here, as at every blocking call of ours.
    if (!win32::WaitForWordOrEnd(&event->word, seen, left)) return TakeSet(event, &seen);
  }
}

}  // namespace

Handle CreateAutoResetEvent() {
  if (win32::address_wait::Available()) {
    auto* event = static_cast<win32::LocalEvent*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(win32::LocalEvent)));
    return event == nullptr ? 0 : reinterpret_cast<Handle>(event) | 1;
  }
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event == nullptr ? 0 : win32::FromKernel(event);
}

bool WaitEvent(Handle event, std::uint32_t timeoutMs) {
  DWORD timeout = timeoutMs == kWaitForever ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (event == 0 || event == kInvalidHandle) return false;
  if (win32::LocalEvent* local = win32::AsLocalEvent(event)) return WaitLocalEvent(local, timeout);
  // A thread whose end is asked for leaves here, as at every blocking call of ours.
  return win32::WaitForObjectOrEnd(win32::Kernel(event), timeout) == WAIT_OBJECT_0;
}

}  // namespace plat
