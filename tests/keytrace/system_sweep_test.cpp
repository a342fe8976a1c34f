// The whole system under random days of use: the real driver and settings programs on the simulated
// handheld, a typist with rollover and bursts who holds Shift, Fn and Ctrl across everything and toggles
// Caps Lock, the settings program started, clicked and ended every way or killed, wake-ups, the port pulled
// and put back under either program, stalls of 1 to 600 ms on either thread (the reader often held longer
// than the output thread, and short hiccups around releases near a repeat's deadline; in a sweep of its own,
// stalls of up to 2.5 s), now and then on a device that never stored a setting or with the adapter plugged in
// only after the driver's start, bytes of any value among the keys (a loose plug), a desktop's locked
// screens, switches of user and sleep, and resets of the line asked of either program. One judge
// (system_judge.h) checks every run against the reference model.
//
// Replay a seed: NIMBRA_SEED_FIRST=<seed> NIMBRA_SEED_COUNT=1 keytrace_tests --gtest_filter=SystemSweep.*
// prints its script, which `keytrace --seed <seed>` plays alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/keytrace/known_faults.h"
#include "tests/keytrace/system_judge.h"
#include "tests/support/seed_range.h"
#include "tools/keytrace/replay.h"
#include "tools/keytrace/system_replay.h"

namespace {

constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kShift = 0x2A, kFn = 0x73, kCtrl = 0x1D, kCaps = 0x3A;
constexpr std::uint8_t kLetters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr std::uint8_t kOthers[] = {0x39, 0x1C, 0x0E, 0x48, 0x4B, 0x4D, 0x50, 0x71, 0x72, 0x74, 0x75};
constexpr std::uint32_t kQuietMs = 3200;

struct Line {
  std::uint32_t atMs;
  std::string text;
};

// A day of use, as a system script.
class Day {
 public:
  // `seams` false: only the typist, with no program started or ended, no port lost and no stall.
  // `longStalls`: one stall in three of the longer ones lasts 0.6 to 2.5 s, past the output thread's patience
  // with the reader (500 ms) and the stop's wait for the output thread (1 s).
  Day(std::uint64_t seed, bool seams, bool longStalls = false)
      : rng_(seed), seams_(seams), longStalls_(longStalls) {}

  std::uint32_t Between(std::uint32_t lo, std::uint32_t hi) {
    return lo + static_cast<std::uint32_t>(rng_() % (hi - lo + 1));
  }
  bool OneIn(std::uint32_t n) { return rng_() % n == 0; }

  std::string Build() {
    fresh_ = OneIn(5) && seams_;
    // Now and then the adapter is plugged in only after the driver's start, or just before it.
    absentAtStart_ = OneIn(6) && seams_;
    if (absentAtStart_) {
      const std::uint32_t startMs = Between(50, 2000);
      At(0, "port pull");
      At(startMs, "driver start");
      At(Between(20, startMs + 3000), "port return");
    }
    t_ = Between(100, 400);
    const std::uint32_t segments = Between(5, 9);
    for (std::uint32_t s = 0; s < segments; ++s) {
      Segment();
    }
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const Line& a, const Line& b) { return a.atMs < b.atMs; });
    NoStartWhileAsleep();
    // Now and then a device on which no setting was ever stored.
    std::string text = "system\n";
    text += absentAtStart_ ? "driver none\n" : "";
    text += fresh_ ? "stored none\n" : "";
    for (const Line& line : lines_) {
      text += "at " + std::to_string(line.atMs) + " " + line.text + "\n";
    }
    text += "run " + std::to_string(t_) + "\n";
    return text;
  }

  const std::vector<std::uint32_t>& QuietMoments() const { return quiet_; }

 private:
  void At(std::uint32_t ms, const std::string& text) { lines_.push_back({ms, text}); }

  static std::string Hex(std::uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", b);
    return text;
  }

  void Send(std::uint32_t ms, const std::vector<std::uint8_t>& bytes) {
    std::string text = "send";
    for (std::uint8_t b : bytes) {
      text += " " + Hex(b);
    }
    At(ms, text);
  }

  // Typing from t_ for a while: words with rollover, bursts, keys held long enough to repeat, Fn, Ctrl and
  // Caps Lock taps, and a modifier held across the whole stretch (and so across the segment's action).
  void Typing(std::uint32_t untilMs) {
    std::vector<std::uint32_t> upAt(256, 0);
    while (t_ + 300 < untilMs) {
      if (seams_ && OneIn(25)) {  // what a keyboard with a loose plug sends: any byte at all
        std::vector<std::uint8_t> noise;
        for (std::uint32_t n = Between(1, 3); n > 0; --n) {
          noise.push_back(static_cast<std::uint8_t>(rng_()));
        }
        Send(t_, noise);
        t_ += Between(5, 120);
        continue;
      }
      const std::uint32_t pick = Between(0, 9);
      if (pick <= 4) {  // a letter, with rollover
        std::uint8_t key = kLetters[rng_() % std::size(kLetters)];
        while (upAt[key] > t_) {
          key = kLetters[rng_() % std::size(kLetters)];
        }
        // Mostly a tap; sometimes held to repeat; sometimes released just before the typematic delay's or a
        // repeat's deadline (250 ms, then every 150 ms), with the machine held up for a moment around it.
        const bool nearDeadline = OneIn(5);
        const std::uint32_t hold = nearDeadline ? 250 + 150 * Between(0, 3) - Between(1, 6)
                                   : OneIn(6)   ? Between(240, 900)
                                                : Between(30, 248);
        Send(t_, {key});
        upAt[key] = t_ + hold;
        Send(upAt[key], {static_cast<std::uint8_t>(key | kBreak)});
        if (nearDeadline && seams_) {
          At(upAt[key] - Between(0, 4), "stall all " + std::to_string(Between(5, 40)));
        }
        lastUp_ = std::max(lastUp_, upAt[key]);
        t_ += Between(20, 260);
      } else if (pick == 5) {  // a burst: several keys in one arrival
        std::vector<std::uint8_t> burst;
        const std::uint32_t keys = Between(2, 5);
        for (std::uint32_t k = 0; k < keys; ++k) {
          const std::uint8_t key = kLetters[rng_() % std::size(kLetters)];
          if (upAt[key] > t_) {
            continue;
          }
          burst.push_back(key);
          burst.push_back(static_cast<std::uint8_t>(key | kBreak));
        }
        if (!burst.empty()) {
          Send(t_, burst);
        }
        t_ += Between(30, 200);
      } else if (pick == 6) {  // space, enter, backspace, arrows, application keys
        const std::uint8_t key = kOthers[rng_() % std::size(kOthers)];
        if (upAt[key] <= t_) {
          Send(t_, {key});
          upAt[key] = t_ + (OneIn(5) ? Between(240, 700) : Between(30, 200));
          Send(upAt[key], {static_cast<std::uint8_t>(key | kBreak)});
          lastUp_ = std::max(lastUp_, upAt[key]);
        }
        t_ += Between(30, 250);
      } else {  // a modifier tapped, or pressed now and released later (across other keys)
        static constexpr std::uint8_t kModifiers[] = {kShift, kFn, kCtrl, kCaps};
        const std::uint8_t key = kModifiers[rng_() % std::size(kModifiers)];
        if (upAt[key] <= t_) {
          Send(t_, {key});
          upAt[key] = OneIn(2) ? t_ + Between(20, 120) : Between(t_ + 100, std::max(t_ + 100, untilMs));
          Send(upAt[key], {static_cast<std::uint8_t>(key | kBreak)});
          lastUp_ = std::max(lastUp_, upAt[key]);
        }
        t_ += Between(10, 150);
      }
    }
  }

  // No program starts while the machine sleeps: a sleep over a start of the driver is left out of the day
  // (lines sorted by time). A locked screen or a session away from the console over a start stays: the start
  // asks the system for both.
  void NoStartWhileAsleep() {
    std::vector<bool> drop(lines_.size(), false);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].text != "power sleep") {
        continue;
      }
      std::size_t end = i + 1;
      bool start = false;
      for (; end < lines_.size() && lines_[end].text != "power resume"; ++end) {
        start = start || lines_[end].text == "driver start" || lines_[end].text == "wake";
      }
      if (start) {
        drop[i] = true;
        if (end < lines_.size()) {
          drop[end] = true;
        }
      }
    }
    std::vector<Line> kept;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (!drop[i]) {
        kept.push_back(lines_[i]);
      }
    }
    lines_.swap(kept);
  }

  void Stalls(std::uint32_t fromMs, std::uint32_t untilMs) {
    const std::uint32_t count = seams_ ? Between(0, 3) : 0;
    for (std::uint32_t i = 0; i < count && fromMs + 10 < untilMs; ++i) {
      const std::uint32_t at = Between(fromMs, untilMs);
      const std::uint32_t length = OneIn(2) ? Between(1, 40) : Longer(1);
      const std::uint32_t kind = Between(0, 3);
      if (kind == 0) {
        At(at, "stall all " + std::to_string(length));
      } else if (kind == 1) {
        At(at, "stall output " + std::to_string(length));
      } else if (kind == 2) {
        At(at, "stall reader " + std::to_string(length));
      } else {
        // The reader held longer than the output thread, which starts its own stall a little later.
        const std::uint32_t readerMs = Longer(20);
        At(at, "stall reader " + std::to_string(readerMs));
        At(at + Between(0, readerMs / 2), "stall output " + std::to_string(Between(1, readerMs - 1)));
      }
      stalledUntil_ = std::max(stalledUntil_, at + (longStalls_ ? 3200 : 700));
    }
  }

  // A stall of `from` to 600 ms, or now and then a long one.
  std::uint32_t Longer(std::uint32_t from) {
    return longStalls_ && OneIn(3) ? Between(600, 2500) : Between(from, 600);
  }

  std::string Action() {
    static const char* const kActions[] = {"settings start",
                                           "settings start",
                                           "settings start",
                                           "settings ok",
                                           "settings cancel",
                                           "settings close",
                                           "settings kill",
                                           "settings untick",
                                           "settings tick",
                                           "settings tick",
                                           "settings focus",
                                           "port pull",
                                           "wake",
                                           "driver kill",
                                           "desktop",
                                           ""};
    return kActions[rng_() % std::size(kActions)];
  }

  void Segment() {
    const std::uint32_t start = t_;
    const std::uint32_t length = Between(1500, 4000);
    std::string action = seams_ ? Action() : "";
    const std::uint32_t actionAt = Between(start, start + length);
    if (action == "desktop") {
      // A locked screen, a switch of user or sleep, and its end: within the segment, or after the quiet
      // moment that follows (another segment's hold may end it sooner, as an unlock ends every lock).
      static const char* const kHolds[][2] = {{"session lock", "session unlock"},
                                              {"session disconnect", "session connect"},
                                              {"power sleep", "power resume"}};
      const auto& hold = kHolds[rng_() % std::size(kHolds)];
      action = hold[0];
      const std::uint32_t endAt = OneIn(3) ? actionAt + Between(50, 6000) : actionAt + Between(50, 1500);
      At(endAt, hold[1]);
      // Now and then a program starts into a locked screen or a session away from the console (an installer
      // in the user's session, the user at a remote session): the driver after a kill, or the settings
      // program.
      if (action != std::string("power sleep") && endAt > actionAt + 300 && OneIn(3)) {
        const std::uint32_t startAt = Between(actionAt + 20, endAt - 200);
        if (OneIn(2)) {
          At(startAt, "driver kill");
          At(startAt + Between(10, 150), "driver start");
        } else {
          At(startAt, "settings start");
        }
      }
    }
    if (!action.empty()) {
      At(actionAt, action);
    }
    if (action == "port pull") {
      // Put back later in the segment, or after the quiet moment that follows.
      At(OneIn(3) ? actionAt + Between(50, 3000) : actionAt + Between(50, 600), "port return");
    }
    if (action == "driver kill" && !OneIn(3)) {
      At(actionAt + Between(100, 2000), "driver start");
    }
    // Now and then another part of the system asks a program to reset the keyboard's line.
    if (seams_ && OneIn(4)) {
      At(Between(start, start + length), OneIn(2) ? "reconfigure driver" : "reconfigure settings");
    }
    Stalls(start, start + length);
    Typing(start + length);
    t_ = std::max({t_, lastUp_, stalledUntil_, actionAt + 3000}) + kQuietMs;
    quiet_.push_back(t_);
    t_ += Between(10, 200);
  }

  std::mt19937_64 rng_;
  bool seams_ = true;
  bool longStalls_ = false;
  bool fresh_ = false;
  bool absentAtStart_ = false;
  std::uint32_t t_ = 0;
  std::uint32_t lastUp_ = 0;
  std::uint32_t stalledUntil_ = 0;
  std::vector<Line> lines_;
  std::vector<std::uint32_t> quiet_;
};

// Plays `count` days from seed `first` (unless the environment says otherwise) and judges each; prints the
// judge's line for the soak.
void SweepDays(const char* name, bool seams, std::uint64_t first, std::uint64_t count,
               bool longStalls = false) {
  judge::Faults total;
  bool shown = false;
  std::uint64_t firstRun = 0;
  std::uint64_t run = 0;
  std::uint64_t seedsFailed = 0;
  {
    seed_range::SeedRange seeds(first, count);
    seeds.JudgedElsewhere();
    for (std::uint64_t seed : seeds) {
      firstRun = run == 0 ? seed : firstRun;
      ++run;
      Day day(seed, seams, longStalls);
      const std::string text = day.Build();
      keytrace::Script script;
      keytrace::ParseError error;
      ASSERT_TRUE(keytrace::ParseScript(text, &script, &error))
          << "line " << error.line << ": " << error.message;
      const keytrace::SystemRun result = keytrace::RunSystem(script, seed);
      const judge::Verdict verdict = judge::Judge(result, day.QuietMoments());
      total.Add(verdict.faults);
      if (verdict.faults.Total() != 0) {
        ++seedsFailed;
        ADD_FAILURE() << "seed " << seed << ": " << verdict.faults.Columns() << "\n"
                      << verdict.story << (shown ? "" : "script:\n" + text);
        shown = true;
      }
    }
  }
  std::printf("JUDGE %s first=%llu count=%llu %s seeds_failed=%llu\n", name,
              static_cast<unsigned long long>(firstRun), static_cast<unsigned long long>(run),
              total.Columns().c_str(), static_cast<unsigned long long>(seedsFailed));
  std::fflush(stdout);
}

TEST(SystemSweep, EverySeamTypesWhatTheModelSays) {
  if (known_faults::Skip("SystemSweep")) {
    GTEST_SKIP() << known_faults::Reason("SystemSweep");
  }
  SweepDays("SystemSweep.EverySeamTypesWhatTheModelSays", true, 1, 25);
}

// The same days with stalls past every patience of the programs: a reader held past the output thread's wait
// (which then repeats a key held as far as it knows), an output thread held past a stop's wait (which then
// drops what is owed, with the error sound).
TEST(SystemSweep, StallsPastEveryPatienceTypeWhatTheModelSays) {
  if (known_faults::Skip("SystemSweep")) {
    GTEST_SKIP() << known_faults::Reason("SystemSweep");
  }
  SweepDays("SystemSweep.StallsPastEveryPatienceTypeWhatTheModelSays", true, 1, 25, /*longStalls=*/true);
}

// The same typist with no seam at all: the model and the programs agree on every key, modifier and layer.
TEST(SystemSweep, ADayWithoutSeamsTypesWhatTheModelSays) {
  SweepDays("SystemSweep.ADayWithoutSeamsTypesWhatTheModelSays", false, 1, 25);
}

}  // namespace
