// The seeds a sweep runs, and what its worlds left behind.
//
// CI runs each sweep with a few hundred seeds; the soak runs the same sweeps with many more. A sweep loops
// `for (auto seed : SeedRange(first, count))`: the defaults are CI's, and NIMBRA_SEED_FIRST and
// NIMBRA_SEED_COUNT take their place when set, so a soak can spread one sweep over many processes and replay
// any seed alone. While the range runs it reads every simulated world the sweep drops (through the
// simulator's world-end observer, so the sweep's body needs no change) and, when the range ends, prints one
// line that the soak script adds up:
//
//   SOAK <suite.test> first=1 count=300 worlds=300 virtual_ms=1234567 deadlocks=0 lock_ends=0 keys_held=0
//        keys_lost=0 zero_chars=0 failures=0 first_bad_seed=-
//
// Keys lost are counted from the port's arrivals and the effect trace: a make of a key whose plain row is a
// character that no typing follows within kFirstTypingMs (counted from the end of a stall that the sweep
// noted with NoteStall, when one holds the program at the make). Makes too close to the end of the run, or to
// the first thread ended from outside (a handover or a shutdown on purpose), are not counted: what was not
// typed there was cut off by design, not lost.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "keypath/key_map.h"
#include "platform/sim/sim.h"

namespace seed_range {

// The first typing of a key comes within one poll of the output thread; a repeat comes only after the
// typematic delay (250 ms or more in every sweep). Anything within this window after a make is its typing.
inline constexpr std::uint32_t kFirstTypingMs = 200;

struct Tally {
  std::uint64_t worlds = 0;
  std::uint64_t virtualMs = 0;
  std::uint64_t deadlocks = 0;
  std::uint64_t lockEnds = 0;
  std::uint64_t keysHeld = 0;
  std::uint64_t keysLost = 0;
  std::uint64_t zeroChars = 0;

  std::uint64_t Faults() const { return deadlocks + lockEnds + keysHeld + keysLost + zeroChars; }
};

inline bool IsCharacterKeyMake(std::uint8_t b) {
  const KeyMapEntry* row = LookupKeyMap(b, LAYER_PLAIN);
  return (b & SCAN_BREAK) == 0 && row && row->bMatchLayer == 1 && row->wOutCode < OUT_FIRST_VK;
}

// A make that types something of its own: every layer key and the application keys; not the modifiers.
inline bool IsTypingMake(std::uint8_t b) {
  const KeyMapEntry* row = LookupKeyMap(b, LAYER_PLAIN);
  if ((b & SCAN_BREAK) != 0 || !row) return false;
  return row->bMatchLayer == 1 || (row->wOutCode >= OUT_APP1 && row->wOutCode <= OUT_APP4);
}

// An effect by which a key is typed: a posted press, or an injected key going down that is not a modifier
// held around another key (Shift, Ctrl, the Windows key) nor the Enter routine's empty key.
inline bool IsTyping(const sim::Effect& e) {
  if (e.kind == sim::EffectKind::Post) return e.flags == 0x80 || e.flags == 0x2000080;
  if (e.kind != sim::EffectKind::Key || e.flags != plat::KEYEVENT_DOWN) return false;
  return e.vk != 0 && e.vk != 0x10 && e.vk != 0xA2 && e.vk != 0x5B;
}

// A posted message that types character 0. The up and down arrows' messages carry character 0 by design
// (their second message names one character, 0); no other post may.
inline bool IsCharacterZero(const sim::Effect& e) {
  return e.kind == sim::EffectKind::Post && e.ch == 0 && e.vk != 0x26 && e.vk != 0x28;
}

// Stalls that a sweep played in the world alive now (a thread of the program kept from running, as on a busy
// machine): a key made before or during one is typed only once the stall is over, so its window starts then.
struct NotedStalls {
  std::uint64_t world = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;  // from, until (ms)
};
inline NotedStalls& Stalls() {
  static NotedStalls stalls;
  return stalls;
}
inline void NoteStall(std::uint32_t fromMs, std::uint32_t untilMs) {
  if (Stalls().world != sim::CurrentWorld()) Stalls() = NotedStalls{sim::CurrentWorld(), {}};
  Stalls().spans.emplace_back(fromMs, untilMs);
}
// When the window for the first typing of a make at `atMs` starts: then, or at the end of a noted stall that
// begins before the window would close and is not over at its start.
inline std::uint32_t FirstTypingWindowStart(std::uint32_t atMs) {
  if (Stalls().world != sim::CurrentWorld()) return atMs;
  std::uint32_t start = atMs;
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& [from, until] : Stalls().spans) {
      if (from < start + kFirstTypingMs && until > start) {
        start = until;
        moved = true;
      }
    }
  }
  return start;
}

// What the world alive now left behind, added to `tally`. `countKeysLost` false: a sweep whose own judge
// decides which keys had to be typed (the whole-system sweep, where a key pressed while nobody reads is
// rightly not typed).
inline void AddWorld(Tally* tally, bool countKeysLost = true) {
  const std::uint32_t end = sim::Now();
  ++tally->worlds;
  tally->virtualMs += end;
  for (const std::string& error : sim::Errors()) {
    if (error.rfind("deadlock", 0) == 0) ++tally->deadlocks;
    if (error.find("ended while holding a lock") != std::string::npos) ++tally->lockEnds;
  }

  std::map<std::uint32_t, bool> down;
  std::vector<std::uint32_t> typings;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.kind == sim::EffectKind::Key) down[e.vk] = e.flags == plat::KEYEVENT_DOWN;
    if (IsCharacterZero(e)) ++tally->zeroChars;
    if (IsTyping(e)) typings.push_back(e.atMs);
  }
  for (const auto& [vk, isDown] : down) tally->keysHeld += isDown ? 1 : 0;

  std::uint32_t cutOff = end;
  for (const sim::ThreadEndFromOutside& ended : sim::ThreadEndsFromOutside()) {
    if (!ended.alreadyEnded && ended.atMs < cutOff) cutOff = ended.atMs;
  }
  // Each typing make takes the first typing at or after its arrival; a character make left without one
  // within the window was lost.
  std::size_t next = 0;
  for (const sim::Arrival& arrival : sim::ArrivalHistory(u"COM1:")) {
    for (std::uint8_t b : arrival.bytes) {
      if (!IsTypingMake(b)) continue;
      while (next < typings.size() && typings[next] < arrival.atMs) ++next;
      const bool typed =
          next < typings.size() && typings[next] < FirstTypingWindowStart(arrival.atMs) + kFirstTypingMs;
      if (typed) ++next;
      if (countKeysLost && !typed && IsCharacterKeyMake(b) && arrival.atMs + kFirstTypingMs <= cutOff) {
        ++tally->keysLost;
      }
    }
  }
}

inline std::uint64_t EnvOr(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0') {
    std::fprintf(stderr, "%s=%s is not a number; using %llu\n", name, text,
                 static_cast<unsigned long long>(fallback));
    return fallback;
  }
  return value;
}

// The seeds of one sweep loop; see the top of the file.
class SeedRange {
 public:
  SeedRange(std::uint64_t defaultFirst, std::uint64_t defaultCount)
      : first_(EnvOr("NIMBRA_SEED_FIRST", defaultFirst)), count_(EnvOr("NIMBRA_SEED_COUNT", defaultCount)) {
    // A world that an earlier test left alive is not this sweep's.
    talliedWorld_ = sim::CurrentWorld();
    sim::SetWorldEndObserver([this](std::uint64_t world) {
      if (world != talliedWorld_) AddWorld(&seedTally_, countKeysLost_);
      talliedWorld_ = world;
    });
  }
  ~SeedRange() {
    if (inSeed_) EndSeed(current_);
    sim::SetWorldEndObserver({});
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "sweep";
    std::string bad = haveBad_ ? std::to_string(firstBad_) : "-";
    std::printf(
        "SOAK %s first=%llu count=%llu worlds=%llu virtual_ms=%llu deadlocks=%llu lock_ends=%llu "
        "keys_held=%llu "
        "keys_lost=%llu zero_chars=%llu failures=%llu first_bad_seed=%s\n",
        name.c_str(), U(first_), U(seedsRun_), U(total_.worlds), U(total_.virtualMs), U(total_.deadlocks),
        U(total_.lockEnds), U(total_.keysHeld), U(total_.keysLost), U(total_.zeroChars), U(failures_),
        bad.c_str());
    std::fflush(stdout);
  }
  SeedRange(const SeedRange&) = delete;
  SeedRange& operator=(const SeedRange&) = delete;

  class Iterator {
   public:
    Iterator(SeedRange* range, std::uint64_t seed) : range_(range), seed_(seed) {}
    std::uint64_t operator*() {
      range_->BeginSeed(seed_);
      return seed_;
    }
    Iterator& operator++() {
      range_->EndSeed(seed_);
      ++seed_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return seed_ != other.seed_; }

   private:
    SeedRange* range_;
    std::uint64_t seed_;
  };

  // Leaves the count of lost keys to the sweep's own judge.
  void JudgedElsewhere() { countKeysLost_ = false; }

  Iterator begin() { return Iterator(this, first_); }
  Iterator end() { return Iterator(this, first_ + count_); }

 private:
  static unsigned long long U(std::uint64_t v) { return static_cast<unsigned long long>(v); }

  bool countKeysLost_ = true;

  void BeginSeed(std::uint64_t seed) {
    current_ = seed;
    inSeed_ = true;
    failedBefore_ = ::testing::Test::HasFailure();
  }

  // The seed's last world is still alive: read it now, and not again when the next Reset drops it.
  void EndSeed(std::uint64_t seed) {
    if (sim::CurrentWorld() != 0 && sim::CurrentWorld() != talliedWorld_) {
      AddWorld(&seedTally_, countKeysLost_);
      talliedWorld_ = sim::CurrentWorld();
    }
    const bool failed = !failedBefore_ && ::testing::Test::HasFailure();
    if (failed) ++failures_;
    if ((failed || seedTally_.Faults() > 0) && !haveBad_) {
      haveBad_ = true;
      firstBad_ = seed;
    }
    total_.worlds += seedTally_.worlds;
    total_.virtualMs += seedTally_.virtualMs;
    total_.deadlocks += seedTally_.deadlocks;
    total_.lockEnds += seedTally_.lockEnds;
    total_.keysHeld += seedTally_.keysHeld;
    total_.keysLost += seedTally_.keysLost;
    total_.zeroChars += seedTally_.zeroChars;
    seedTally_ = {};
    ++seedsRun_;
    inSeed_ = false;
  }

  std::uint64_t first_, count_;
  std::uint64_t talliedWorld_ = 0;
  std::uint64_t current_ = 0;
  bool inSeed_ = false;
  bool failedBefore_ = false;
  bool haveBad_ = false;
  Tally seedTally_, total_;
  std::uint64_t seedsRun_ = 0, failures_ = 0, firstBad_ = 0;
};

}  // namespace seed_range

using seed_range::SeedRange;
