// The state that the reader thread (decoding) and the output thread (typing and repeating) share, and the
// process-wide values of the key path. Each program that runs the key path has its own instance.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// ----- Guarded by g_csKeyState ----------------------------------------------------------------------------

// The pending action: what the output thread is to type.
extern std::uint32_t g_nPendingChar;  // 0 none; 255 with g_bVkMode; else the character to type
extern std::uint32_t g_bVkMode;       // 1: type g_nPendingVk (+ g_nPendingVk2) as key events
extern std::uint32_t g_nPendingVk;    // also the arrow the decoder sent itself while Shift is held
extern std::uint32_t g_nPendingVk2;   // companion key, 0 none

// Which key made the pending action pending (its make code), and a count of every make that made an action
// pending. The first lets a key's release leave another key's action alone (rollover); the second tells the
// output thread that a new key has replaced the one it is waiting on, so the new one gets its own first
// typing, delay and repeats.
extern std::uint32_t g_nPendingMake;
extern std::uint32_t g_nMakeCount;

// The modifier state, kept by the decoder from byte to byte.
extern std::uint32_t g_nLayer;       // one of the LAYER_* codes
extern std::uint32_t g_nSavedLayer;  // LAYER_PLAIN or LAYER_SHIFT: where one-shot Fn/Ctrl and Fn-lock return
extern std::uint32_t g_bFnLatched;   // Fn applies to the next key
extern std::uint32_t g_bFnDown;
extern std::uint32_t g_bShiftDown;
extern std::uint32_t g_bShiftAlone;    // Shift went down and no character key since
extern std::uint32_t g_bShiftArmed;    // the next non-arrow make flips plain/shifted before its lookup
extern std::uint32_t g_bShiftApplied;  // that flip is still to be undone by the next character key
extern std::uint32_t g_bCtrlLayer;     // a one-shot Ctrl is active

// The one lock of the key path: plain, not recursive. Whoever ends a key-path thread from outside holds it
// meanwhile, so that no thread is ended while it holds it.
extern plat::Lock g_csKeyState;

// ----- Read without the lock ------------------------------------------------------------------------------
// Single words, set before the threads start or changed by another thread while they run (the settings
// program's page, the closing of the port); every use reads them afresh.

extern std::atomic<std::uint32_t> g_bSoundOn;         // key click
extern std::atomic<std::uint32_t> g_nRepeatInterval;  // ms between repeats
extern std::atomic<std::uint32_t> g_nRepeatDelay;     // ms before the first repeat
extern std::atomic<plat::Handle> g_hBacklightEvent;   // "BackLightChangeEvent", made by the reader thread
extern std::atomic<plat::Handle> g_hComPort;          // the keyboard's port; -1 closed, which ends both loops

// The output thread's wake-up: an automatic-reset event, made once per program by InitKeyState. Whoever
// changes what the output thread looks at (a decoded byte, the closing of the port) sets it, so that the
// thread can sleep without a time-out while nothing is to be typed.
extern std::atomic<plat::Handle> g_hOutputWake;
void WakeOutputThread();

// Set by a stop of the key path (StopKeyPath) before anything else (KEYPATH_STOPPING): the reader takes no
// further byte from the port, and the output thread types what is owed, each key once. Once the reader has
// ended (KEYPATH_READER_ENDED) nothing more can be owed, and the output thread ends when it has typed the
// rest: it must not end before, or a key the reader was still decoding would be owed to nobody. Cleared by
// the next start.
inline constexpr std::uint32_t KEYPATH_STOPPING = 1;
inline constexpr std::uint32_t KEYPATH_READER_ENDED = 2;
extern std::atomic<std::uint32_t> g_bKeyPathStopping;

// Set by the output thread as it ends by itself, having typed what was owed once the port was closed: a stop
// waits on it for that typing (an automatic-reset event, made once per program by InitKeyState).
extern std::atomic<plat::Handle> g_hOutputEnded;

// The settings program's reader also lowers the soft input panel for every byte it decodes: typing on the
// hardware keyboard means the on-screen one is in the way. 0 in the driver.
extern std::atomic<std::uint32_t> g_bLowerInputPanelPerByte;

// Output thread only: the key-state word of the press message that PostCharacter posts.
extern std::uint32_t g_nKeyStateFlags;

// Virtual keys pressed by injection and not yet released, one flag per key.
struct HeldKeys {
  std::atomic<std::uint8_t> down[256];
};
// Written by the output thread only. It injects outside the lock and is ended from outside, so an end can
// fall between a key's press and its release; whoever ends it lifts what this holds
// (ReleaseKeysHeldByOutput).
extern HeldKeys g_keysHeldByOutput;

// Thread handles, kept by whoever starts and ends the threads.
extern plat::Handle g_hReaderThread;
extern plat::Handle g_hOutputThread;

// Prepares the lock and the output thread's wake-up event. Every program that runs the key path calls this
// once, before it starts a key-path thread or takes the lock.
void InitKeyState();

// Returns every variable above (not the lock) to its value at process start: for a test or a tool that runs
// the key path more than once in one process. Each file of the key path that defines g_ variables resets its
// own; this resets them all.
void ResetKeyState();

// The decoder starts fresh: no pending action, no modifier down, no layer, no one-shot. The caller holds
// g_csKeyState.
void ForgetDecoderState();
