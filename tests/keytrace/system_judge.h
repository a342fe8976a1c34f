// The one judge of a whole-system run: what the reference model says the bytes must type, against what the
// trace shows was typed, with the rules of the seams (handovers, a port lost, stalls).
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
  std::uint64_t silent = 0;              // nobody reads at a quiet moment without the user's choice
  std::uint64_t keyLeftDown = 0;         // a key left down in the target at a quiet moment
  std::uint64_t settingLost = 0;         // the stored InitedFlag is not what the user's last click chose
  std::uint64_t simulator = 0;           // deadlocks, lock misuse, a module that did not load

  std::uint64_t Total() const {
    return wrong + lost + twice + repeatAfterRelease + lateAfterRelease + silent + keyLeftDown + settingLost +
           simulator;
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
};
std::vector<Typed> TypedTokens(const keytrace::SystemRun& run);

}  // namespace judge
