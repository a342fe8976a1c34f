// Random overlapping keys and bursts, replayed under many scheduler seeds.
//
// The output thread types a key at once and repeats it at deadlines counted from that moment: with a 300 ms
// delay and a 100 ms interval, a key typed at t can only be typed again at t + 300 + 100 k. Scripts whose
// bytes keep off those instants of every earlier byte never have a byte meet a typing at one instant, and
// the design then leaves nothing to the interleaving: every seed must print the same trace. Without that
// care (any arrival time, the usual 250 and 150) the seeds do differ where a byte and a repeat coincide;
// there the sweep asks for no deadlock, no simulator error and well-formed output.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/seed_range.h"
#include "tools/keytrace/replay.h"

namespace {

// Keys that the random typist uses: letters, Space, Enter, Backspace, arrows, Shift, Fn, Caps Lock, Ctrl and
// an application key; and the two control bytes.
const std::uint8_t kKeys[] = {0x1E, 0x30, 0x2E, 0x10, 0x14, 0x39, 0x1C, 0x0E,
                              0x48, 0x4B, 0x50, 0x2A, 0x73, 0x3A, 0x1D, 0x71};

// Whether a byte at `t` could meet a repeat of a key typed at one of `earlier`.
bool OnARepeatInstant(std::uint32_t t, const std::vector<std::uint32_t>& earlier) {
  for (std::uint32_t m : earlier) {
    if (t >= m + 300 && (t - m) % 100 == 0) return true;
  }
  return false;
}

keytrace::Script RandomScript(std::uint32_t seed, bool offTheRepeats) {
  std::mt19937 rng(seed);
  keytrace::Script script;
  std::vector<std::uint32_t> byteTimes;
  if (offTheRepeats) {
    script.repeatDelay = 300;
    script.repeatInterval = 100;
  }
  script.soundOn = rng() % 2;
  std::vector<std::uint8_t> down;
  std::uint32_t t = 1;
  int transitions = 10 + static_cast<int>(rng() % 30);
  for (int i = 0; i < transitions; ++i) {
    t += 1 + rng() % 400;
    while (offTheRepeats && OnARepeatInstant(t, byteTimes)) ++t;
    byteTimes.push_back(t);
    keytrace::ScriptEvent burst;
    burst.atMs = t;
    // Where every interleaving must print the same trace, one byte an instant: within a burst the output
    // thread may type a key between two bytes, so the burst's later effects (an application key's chord, a
    // control byte's sound) may come before or after that typing, both rightly. Bursts are in the other
    // sweep.
    int bytes = 1 + static_cast<int>(rng() % 100 < 20 ? rng() % 3 : 0);
    if (offTheRepeats) {
      bytes = 1;
    }
    for (int b = 0; b < bytes; ++b) {
      std::uint32_t pick = rng() % 100;
      if (pick < 4) {
        burst.bytes.push_back(pick < 2 ? 0x55 : 0xD5);
      } else if (!down.empty() && pick < 50) {
        std::size_t k = rng() % down.size();
        burst.bytes.push_back(static_cast<std::uint8_t>(down[k] | 0x80));
        down.erase(down.begin() + static_cast<long>(k));
      } else {
        std::uint8_t key = kKeys[rng() % (sizeof kKeys)];
        burst.bytes.push_back(key);
        down.push_back(key);
      }
    }
    script.events.push_back(burst);
  }
  for (std::uint8_t key : down) {
    t += 1 + rng() % 50;
    while (offTheRepeats && OnARepeatInstant(t, byteTimes)) ++t;
    byteTimes.push_back(t);
    keytrace::ScriptEvent release;
    release.atMs = t;
    release.bytes.push_back(static_cast<std::uint8_t>(key | 0x80));
    script.events.push_back(release);
  }
  script.runUntilMs = t + 6000;
  return script;
}

// Well-formed output: times never go back, every Shift and every key press has its release, and every
// posted character press is followed by its release message (except the Enter routine's single press).
void ExpectWellFormed(const std::string& trace, const std::string& context) {
  std::istringstream lines(trace);
  std::string line;
  long last = -1;
  int shiftBalance = 0, keyBalance = 0;
  std::string pendingPress;
  while (std::getline(lines, line)) {
    long at = -1;
    char kind[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld %15s", &at, kind), 2) << context << ": " << line;
    ASSERT_GE(at, last) << context << ": " << line;
    last = at;
    unsigned vk = 0, state = 0, count = 0, ch = 0;
    char dir[8] = {};
    if (std::string(kind) == "key" && std::sscanf(line.c_str(), "%*s key %x %7s", &vk, dir) == 2) {
      int step = std::string(dir) == "down" ? 1 : -1;
      (vk == 0x10 ? shiftBalance : keyBalance) += step;
      ASSERT_GE(shiftBalance, 0) << context << ": " << line;
    }
    if (std::string(kind) == "post" &&
        std::sscanf(line.c_str(), "%*s post %x %x %u %x", &vk, &state, &count, &ch) == 4 && count == 1) {
      char key[64];
      std::snprintf(key, sizeof key, "%x %x", vk, ch);
      if (state == 0x80 && vk != 0x0D && vk != 0x09) {
        ASSERT_TRUE(pendingPress.empty()) << context << ": press without release before " << line;
        pendingPress = key;
      } else if (state == 0x20000 && vk != 0x26 && vk != 0x28 && vk != 0x0D && vk != 0x09) {
        ASSERT_EQ(pendingPress, key) << context << ": " << line;
        pendingPress.clear();
      }
    }
  }
  EXPECT_EQ(shiftBalance, 0) << context;
  EXPECT_EQ(keyBalance, 0) << context;
  EXPECT_TRUE(pendingPress.empty()) << context;
}

TEST(SeedSweep, WhereNoByteMeetsARepeatEverySeedPrintsTheSameTrace) {
  for (std::uint32_t scriptSeed : SeedRange(1, 40)) {
    keytrace::Script script = RandomScript(scriptSeed, true);
    keytrace::ReplayResult first = keytrace::Replay(script, 1);
    ASSERT_TRUE(first.simErrors.empty()) << "script " << scriptSeed << ": " << first.simErrors.front();
    ExpectWellFormed(first.trace, "script " + std::to_string(scriptSeed));
    for (std::uint64_t seed = 2; seed <= 6; ++seed) {
      keytrace::ReplayResult other = keytrace::Replay(script, seed);
      ASSERT_TRUE(other.simErrors.empty()) << "script " << scriptSeed << " seed " << seed;
      ASSERT_EQ(other.trace, first.trace) << "script " << scriptSeed << " seed " << seed;
    }
  }
}

TEST(SeedSweep, AnyTimingRunsWithoutDeadlockOrSimulatorErrors) {
  for (std::uint32_t scriptSeed : SeedRange(100, 40)) {
    keytrace::Script script = RandomScript(scriptSeed, false);
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      std::string context = "script " + std::to_string(scriptSeed) + " seed " + std::to_string(seed);
      keytrace::ReplayResult result = keytrace::Replay(script, seed);
      ASSERT_TRUE(result.simErrors.empty()) << context << ": " << result.simErrors.front();
      ExpectWellFormed(result.trace, context);
    }
  }
}

}  // namespace
