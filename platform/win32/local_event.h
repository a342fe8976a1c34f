// Private to the Windows backend: its own automatic-reset event, a word of memory waited on with
// address_wait.h where the system has that. The output thread waits on one for every key: a set and a wake
// of it cost no call into the system beyond the wake itself (under Wine no round trip through its server).
//
// The word: bit 0 is the event's state (1: set); the bits above it count the end requests that woke a
// waiter (thread_end.h), so that such a request always changes the word. Its handle is the record's address
// with bit 0 set, which no handle of the system has (their two low bits are clear).
#pragma once

#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace win32 {

struct LocalEvent {
  volatile LONG word;
};

// The record behind a handle of such an event, or nullptr for any other handle.
inline LocalEvent* AsLocalEvent(plat::Handle handle) {
  return (handle & 3) == 1 ? reinterpret_cast<LocalEvent*>(handle & ~plat::Handle{1}) : nullptr;
}

void SetLocalEvent(LocalEvent* event);
void FreeLocalEvent(LocalEvent* event);

}  // namespace win32
