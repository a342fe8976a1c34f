// The output thread: the one thread that types. It types what the decoder recorded, in the order recorded
// (first typings of keys and the decoder's own actions alike), and repeats a held key.
#pragma once

#include <cstdint>

// Thread entry. Runs while g_hComPort is open (checked between passes). It sleeps on g_hOutputWake while
// nothing is to be typed: whoever closes the port wakes it (WakeOutputThread) after setting g_hComPort to -1,
// and so does the reader when its wait ends with the port. Once the port is closed it types what is still
// owed, each key once (no delay, no repeat), sets g_hOutputEnded and ends.
std::uint32_t OutputThread();

// Lifts every key that an ended output thread left pressed and forgets it. Whoever ends the output thread
// from outside calls this right after, still holding g_csKeyState: the thread types outside the lock, so
// an end between a press and its release would otherwise leave Shift, Control or an arrow held down in the
// system.
void ReleaseKeysHeldByOutput();

// Ends the output thread (g_hOutputThread; 0 counts as ended) from outside, the caller holding
// g_csKeyState, and lifts the keys it left down. False when the thread still runs after the end's bounded
// wait: then nothing is lifted, since the thread may still press or release them itself, and the handle
// stays, so that a later call ends it and lifts them.
bool EndOutputThread(std::uint32_t exitCode);

// Timing of the output thread, in ms.
inline constexpr std::uint32_t OUTPUT_POLL_MS = 6;       // only without a wake-up event (its creation failed)
inline constexpr std::uint32_t OUTPUT_WAIT_SLICES = 50;  // every wait is cut so a release is seen quickly
inline constexpr std::uint32_t OUTPUT_NOTES_DELAY_MS = 200;  // first repeat delay in the note-taking program
inline constexpr std::uint32_t OUTPUT_REPEAT_CAP = 30;       // repeats after the first typing
// A wait's wake-up later than this was no scheduling jitter (a few ms, up to a system timer tick) but a
// stall: the stall does not count as waiting, since the reader may not have been able to read a release
// meanwhile, and the wait goes on for this long after it, so that the reader can catch up.
inline constexpr std::uint32_t OUTPUT_STALL_MS = 40;
// The look that allows a repeat and the repeat itself may lie this far apart; further, and the thread was
// held up in between: it looks again.
inline constexpr std::uint32_t OUTPUT_LOOK_JITTER_MS = 1;
// At a wait's end the port may still hold bytes the reader has not decoded (it was kept from running while
// this thread was not): the release among them must stop the repeat. The thread looks again this often, for
// up to the patience, before it types anyway; a reader kept away longer than that is taken as gone.
inline constexpr std::uint32_t OUTPUT_READER_RECHECK_MS = 4;
inline constexpr std::uint32_t OUTPUT_READER_PATIENCE_MS = 500;
