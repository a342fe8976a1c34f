// One start and one stop of the key path, for every program that runs it: the driver at its start, at every
// take-back and release and at its shutdown; the settings program's page at every enable and disable; the
// replay tool and the test harnesses. Every seam goes through these, so each one starts and ends the same
// way.
//
// The locking rule of the key path, written once:
// - g_csKeyState guards the decoder's state (modifiers, layer, one-shots), the pending action and the ring of
//   owed typings. The reader holds it for one byte at a time; the output thread only to copy or take, never
//   while it waits, injects, pulses, clicks or reads a window title.
// - A key-path thread is ended from outside only while g_csKeyState is held, so that none is ended inside a
//   locked section; only StopKeyPath and StartKeyPath (for a run whose stop failed) end them.
// - g_hComPort is set to -1 under g_csKeyState, and only then is the handle closed: either loop ends at its
//   next look, and the reader's failed wait tells a closing from a port that went away.
// - One thread of a program starts and stops its key path at a time (the driver's watcher, or its window at
//   the shutdown, under the driver's port-owner lock; the settings program's window thread). Start and stop
//   never run at once.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// How long a stop gives the output thread to type what was pressed before it, so that a key pressed before a
// handover goes to the window it was meant for, and never after the stop. An output thread that runs types
// it in a few milliseconds; one that the machine keeps from running gets this long, since the stop would wait
// for its end anyway. What it has not typed by then is dropped, with the error sound, and counted in
// g_nOwedTypingsDropped.
inline constexpr std::uint32_t KEYPATH_DRAIN_MS = 1000;

// Starts the output and reader threads on the open, configured port in g_hComPort. Before either runs, the
// state of any earlier run is forgotten (ForgetKeyPathState) and the input that arrived while nobody read the
// port is dropped: a key pressed while nobody read is never typed late. False when the workers of an earlier
// run still run (their end failed) or a thread cannot be created: then no worker of this start runs and the
// port stays open, for the caller to close.
bool StartKeyPath();

// Stops the key path: the reader reads no further byte, what is owed is typed within KEYPATH_DRAIN_MS or
// dropped, both threads end, the port is closed (g_hComPort -1), every key the output thread held down is
// lifted and the state is forgotten. False when a thread still runs after the end's bounded wait: nothing is
// lifted or forgotten under it, its handle is kept, and the next stop or start ends it.
bool StopKeyPath();

// Lifts every key the output thread left down and starts the decoder fresh: no pending or repeating key,
// nothing owed, no modifier down, no layer (Caps Lock and Fn-lock off), no one-shot. Only while no worker
// runs (a stop or a start has ended them): nothing else touches the state then, and the lock is not held
// while the keys are lifted.
void ForgetKeyPathState();

// While the key path runs: every key the output thread holds down is lifted now and the key it repeats is
// forgotten (it is typed no more, though still held), for a window that the keys cannot reach. What is owed
// stays owed, and the decoder's modifiers stay: the keyboard goes on as before for the next key.
void LiftKeysAndForgetRepeat();

// Whether the key path was started and not stopped since, or its stop could not end a worker.
bool KeyPathRunning();

// Returns this file's g_ variables to their values at process start.
void ResetKeyPathState();
