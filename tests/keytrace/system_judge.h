// The one judge of a whole-system run: what the reference model says the bytes must type, against what the
// trace shows was typed, with the rules of the seams (handovers, a port lost, stalls).
//
// Each byte is fed, in the order it was read, to a model of the reader that read it; a new reader thread
// starts a fresh model (a take-back starts the decoder with no modifier, layer or one-shot). Every first
// typing must come, in order, from the program that read its byte, while that program still holds the port;
// a key may be missing only for an error sound (the full ring, sounded by its program in the millisecond it
// read the byte), when its program was killed before it could type, or when its stop dropped it with the
// sound. A repeat must be of the newest key, by the same reader, before any newer make was read, and not
// after its release was read, nor sooner than 500 ms after the oldest byte still unread. At each quiet
// moment: no key down in the target, nothing read a second or more before it still untyped, somebody reads
// unless the port is out, the user's click chose off, no program runs or the port came back less than 2 s
// ago (or the desktop let the keyboard go less than 2 s ago; while it holds it, nobody reads), the driver
// does not read while the settings program has the box ticked (and shown ticked: a box that
// told it could not have the port shows it off), and InitedFlag holds the last click. A byte that reached a
// program while it read is read, unless the program was told to stop before its reader could take it. Once
// the desktop holds the keyboard (a locked screen, a switch of user, sleep), no byte is read and no key
// repeats until it lets go.
//
// Not judged: when repeats come and whether they come at all (the cases check the timing); the window that
// typing goes to; the foreground rules (Notes); sounds, pulses and boxes; which of two programs reads when
// the settings program should have ended; within one millisecond, a repeat or a typing counts as before a
// release or a change of hands. The reader wait is counted from the oldest unread byte, or from the end of a
// stall that held the repeating output thread then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/keytrace/system_replay.h"

namespace judge {

// The kinds of fault, one count each; the soak adds them up as columns.
struct Faults {
  std::uint64_t wrong = 0;  // typed other than the model says (a wrong key, or an extra one)
  std::uint64_t lost = 0;   // a typing the model owes that never came, beyond the ring's refusals
  std::uint64_t twice = 0;  // a key typed again that is no allowed repeat
  std::uint64_t repeatAfterRelease = 0;  // a repeat after its key's release had been read, or came within
                                         // 500 ms of its arrival
  std::uint64_t lateAfterRelease = 0;    // typed after its program let go of the port, or by another one
  std::uint64_t silent = 0;              // nobody reads at a quiet moment without the user's choice, or
                                         // somebody reads while the desktop holds the keyboard
  std::uint64_t whileHeld = 0;           // read or repeated after the desktop stopped the keyboard (a
                                         // locked screen, the session away from the console, sleep)
  std::uint64_t keyLeftDown = 0;         // a key left down in the target at a quiet moment
  std::uint64_t settingLost = 0;         // the stored InitedFlag is not what the user's last click chose
  std::uint64_t simulator = 0;           // deadlocks, lock misuse, a module that did not load

  std::uint64_t Total() const {
    return wrong + lost + twice + repeatAfterRelease + lateAfterRelease + silent + whileHeld + keyLeftDown +
           settingLost + simulator;
  }
  void Add(const Faults& other);
  // "wrong=0 lost=0 ..." as the soak reads it.
  std::string Columns() const;
};

struct Verdict {
  Faults faults;
  std::string story;  // what went wrong, one line each (the first few of each kind)
};

// Judges the run. `quietMoments`: times at which nothing is held, nothing stalled and the last action of the
// user or the system is at least 3 s old.
Verdict Judge(const keytrace::SystemRun& run, const std::vector<std::uint32_t>& quietMoments);

// The typed tokens read back from the trace, for the cases' and the judge's use.
struct Typed {
  std::uint32_t atMs;
  std::string token;
  plat::Handle program;
  plat::Handle thread;  // the thread that made its first effect
};
std::vector<Typed> TypedTokens(const keytrace::SystemRun& run);

}  // namespace judge
