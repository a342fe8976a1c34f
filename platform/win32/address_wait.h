// Private to the Windows backend: waits on a word of memory in the process (WaitOnAddress and its wakes).
// A thread that waits on a word sleeps until another thread of the process changes the word and wakes it,
// without a kernel object: on Windows such a wake costs no handle and no object, and under Wine it is a
// futex, not a round trip through Wine's server, which every wait on and set of an event is.
//
// The functions are looked up at their first use (Windows 8 and later have them); on a system without them
// Available() is false and the callers keep to events.
#pragma once

#include "platform/win32/win32_system.h"

#include <cstdint>

namespace win32 {
namespace address_wait {

bool Available();

// For the backend's tests: from the first use on, Available() is false, as on a system without the
// functions, so that the fall-backs run too. Only before the first use of anything here.
void TurnOffBeforeFirstUse();

// Sleeps while `*word` holds `seen`, for up to `ms` (INFINITE: no time-out). False when the time-out ended
// it; true otherwise, which may also be for nothing: callers look at the word again. Only when Available().
bool Wait(volatile LONG* word, LONG seen, DWORD ms);

// What is left of a wait of `ms` (INFINITE: no time-out) that began at `start` (plat::GetMonotonicMs): 0 once
// it is over.
DWORD TimeLeft(std::uint64_t start, DWORD ms);

// Wakes one or every thread that waits on `word`, after the caller changed it. Only when Available().
void WakeOne(volatile LONG* word);
void WakeAll(volatile LONG* word);

}  // namespace address_wait
}  // namespace win32
