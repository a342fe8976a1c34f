// Private to the Windows backend: how a worker thread is ended. A thread is never ended at an arbitrary
// point from outside, since it may then hold the process heap's or the loader's lock (inside a key
// injection, a sound, a registry call) and every later caller of those hangs. Instead each thread that
// plat::CreateThread starts has an end event; an end request sets it, and the thread leaves, with the
// requested exit code, at its next blocking platform call (sleep, lock, port wait, event wait), which
// returns at once for it (a sleep of a few ms ends first, see plat::Sleep). A thread busy in a call that
// is not ours (an injection, a beep) leaves at the next of ours.
//
// Every blocking wait of the backend goes through WaitForObjectOrEnd, or, where it must undo something
// first (the port's pending wait), tests EndRequestEvent itself and then calls LeaveForEnd.
#pragma once

#include "platform/win32/win32_system.h"

namespace win32 {

// Waits for `object` (none: only the time-out) for up to `ms`. For a thread with a pending end request it
// does not return: the thread ends there. Otherwise WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner
// ended), WAIT_TIMEOUT or WAIT_FAILED, as WaitForSingleObject.
DWORD WaitForObjectOrEnd(HANDLE object, DWORD ms);

// The same for a word of memory (address_wait.h; only where it is available): sleeps while `*word` holds
// `seen`, for up to `ms`. False when the time-out ended it, true otherwise (also for nothing). An end request
// ends the thread here; to wake the thread, the ender adds 2 to the word, so such words keep their own
// state in bit 0 and count these changes in the bits above it.
bool WaitForWordOrEnd(volatile LONG* word, LONG seen, DWORD ms);

// The calling thread's end event, set when its end is asked for; nullptr for a thread that
// plat::CreateThread did not start (those are never ended from outside).
HANDLE EndRequestEvent();

// Ends the calling thread, with the exit code its end request carries, when its end has been asked for;
// returns at once otherwise. No call into the system beyond finding the thread's record.
void LeaveIfEndRequested();

// Ends the calling thread with the exit code its end request carries.
[[noreturn]] void LeaveForEnd();

// For plat::CloseHandle: when `handle` names a thread that plat::CreateThread started, forgets its record
// (no end can be asked for through it any more). The handle itself is still the caller's to close.
void ForgetThread(HANDLE handle);

}  // namespace win32
