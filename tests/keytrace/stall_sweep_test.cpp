// A form being filled in on a busy machine: words with rollover, some letters held almost to the typematic
// delay, Tab, selections (Shift held with arrows), forward delete, application keys, the Start tap and the
// Windows-key chord, while the whole program, or only the output thread (or the reader for longer than the
// output thread), is kept from running for 1 to 600 ms every 0.5 to 2 s. Under every seed the
// window must get exactly what was pressed, in order: nothing lost, nothing extra, no action ahead of a key
// pressed before it, and no key left held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/keytrace/known_faults.h"
#include "tests/support/seed_range.h"
#include "tools/keytrace/replay.h"

namespace {

constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kShift = 0x2A, kFn = 0x73, kCtrl = 0x1D, kEnter = 0x1C, kBackspace = 0x0E;

struct Letter {
  std::uint8_t make;
  char ch;
};
constexpr Letter kLetters[] = {{0x1E, 'a'}, {0x30, 'b'}, {0x2E, 'c'}, {0x20, 'd'}, {0x12, 'e'}, {0x21, 'f'},
                               {0x22, 'g'}, {0x23, 'h'}, {0x17, 'i'}, {0x24, 'j'}, {0x25, 'k'}, {0x26, 'l'},
                               {0x32, 'm'}, {0x31, 'n'}, {0x18, 'o'}, {0x19, 'p'}, {0x10, 'q'}, {0x13, 'r'},
                               {0x1F, 's'}, {0x14, 't'}, {0x16, 'u'}, {0x2F, 'v'}, {0x11, 'w'}, {0x2D, 'x'},
                               {0x15, 'y'}, {0x2C, 'z'}};

struct Arrow {
  std::uint8_t make;
  const char* token;
};
constexpr Arrow kArrows[] = {
    {0x4B, "<shift-left>"}, {0x4D, "<shift-right>"}, {0x48, "<shift-up>"}, {0x50, "<shift-down>"}};
constexpr std::uint8_t kAppKeys[] = {0x71, 0x72, 0x74, 0x75};

// The typist: bytes at their times (one a burst), what the window must show, token by token.
class FormTypist {
 public:
  explicit FormTypist(std::uint32_t seed) : rng_(seed) {}

  std::uint32_t Between(std::uint32_t lo, std::uint32_t hi) { return lo + rng_() % (hi - lo + 1); }

  void At(std::uint32_t ms, std::uint8_t byte) {
    keytrace::ScriptEvent e;
    e.atMs = ms;
    e.bytes = {byte};
    events_.push_back(e);
  }
  // A key pressed now and released after a hold well below the typematic delay.
  void Tap(std::uint8_t make, std::uint32_t holdLo = 40, std::uint32_t holdHi = 180) {
    At(t_, make);
    const std::uint32_t up = t_ + Between(holdLo, holdHi);
    At(up, static_cast<std::uint8_t>(make | kBreak));
    lastUp_ = std::max(lastUp_, up);
  }
  // Everything released, then a pause, before the next piece of the form.
  void Settle() { t_ = std::max(t_, lastUp_) + Between(20, 200); }

  void Word() {
    const std::uint32_t length = Between(2, 7);
    std::vector<std::uint32_t> upAt(std::size(kLetters), 0);
    for (std::uint32_t i = 0; i < length; ++i) {
      std::size_t k = rng_() % std::size(kLetters);
      while (upAt[k] + 4 >= t_ && upAt[k] != 0) k = (k + 1) % std::size(kLetters);  // not pressed while down
      At(t_, kLetters[k].make);
      // Up to just before the typematic delay's deadline. The last letter, which no other key follows while
      // it is down, is often released in the delay's last slice, and then the program is stalled from just
      // before the release to past the deadline.
      const bool last = i + 1 == length;
      upAt[k] = t_ + (last && rng_() % 4 == 0 ? Between(244, 248) : Between(40, 248));
      At(upAt[k], static_cast<std::uint8_t>(kLetters[k].make | kBreak));
      if (last && upAt[k] >= t_ + 244) lateReleases_.push_back(upAt[k]);
      lastUp_ = std::max(lastUp_, upAt[k]);
      expected_.push_back(std::string(1, kLetters[k].ch));
      t_ += Between(30, 250);  // often before the last key is up: rollover
    }
    Settle();
  }
  // Fn then a key: tapped one after the other, or Fn held over it.
  void FnThen(std::uint8_t key) {
    if (rng_() % 2 == 0) {
      Tap(kFn);
      t_ = lastUp_ + Between(20, 120);
      Tap(key);
    } else {
      At(t_, kFn);
      t_ += Between(20, 120);
      Tap(key);
      t_ = lastUp_ + Between(5, 60);
      At(t_, static_cast<std::uint8_t>(kFn | kBreak));
      lastUp_ = t_;
    }
    Settle();
  }
  void Selection() {
    At(t_, kShift);
    t_ += Between(20, 120);
    const std::uint32_t steps = Between(1, 4);
    const Arrow& arrow = kArrows[rng_() % std::size(kArrows)];
    for (std::uint32_t i = 0; i < steps; ++i) {
      Tap(arrow.make, 30, 120);
      t_ = lastUp_ + Between(20, 120);
      expected_.push_back(arrow.token);
    }
    At(t_, static_cast<std::uint8_t>(kShift | kBreak));
    lastUp_ = t_;
    Settle();
  }
  void WindowsKey() {
    At(t_, kShift);
    t_ += Between(5, 80);
    At(t_, kFn);
    t_ += Between(20, 120);
    At(t_, static_cast<std::uint8_t>(kFn | kBreak));
    t_ += Between(5, 60);
    At(t_, static_cast<std::uint8_t>(kShift | kBreak));
    lastUp_ = t_;
    expected_.push_back("<win>");
    Settle();
  }

  keytrace::Script Build(bool wholeProgram) {
    keytrace::Script script;
    script.soundOn = rng_() % 2;
    t_ = 50;
    for (int piece = 0; piece < 30; ++piece) {
      switch (rng_() % 10) {
        case 0:
          FnThen(kEnter);
          expected_.push_back("<tab>");
          break;
        case 1:
          FnThen(kBackspace);
          expected_.push_back("<delete>");
          break;
        case 2:
          Selection();
          break;
        case 3: {
          const std::size_t app = rng_() % std::size(kAppKeys);
          Tap(kAppKeys[app]);
          Settle();
          expected_.push_back("<app" + std::to_string(app + 1) + ">");
          break;
        }
        case 4:
          WindowsKey();
          break;
        case 5:
          FnThen(kCtrl);
          expected_.push_back("<start>");
          break;
        default:
          Word();
          break;
      }
    }
    std::vector<std::uint32_t> starts;
    for (std::uint32_t at = Between(50, 500); at < t_; at += Between(500, 2000)) starts.push_back(at);
    for (std::uint32_t release : lateReleases_) starts.push_back(release - Between(1, 4));
    std::sort(starts.begin(), starts.end());
    std::uint32_t stalledUntil = 0;
    for (std::uint32_t at : starts) {
      if (at < stalledUntil) continue;  // one stall at a time
      // Any length from a hiccup of a millisecond to 600 ms; half of them shorter than 40 ms.
      const std::uint32_t forMs = rng_() % 2 == 0 ? Between(1, 40) : Between(1, 600);
      if (!wholeProgram && rng_() % 3 == 0) {
        // The reader held longer than the output thread, whose own stall starts a little later; less than the
        // 500 ms that the output thread waits for it (held longer, it is taken as gone and a held key
        // repeats).
        const std::uint32_t readerMs = std::min<std::uint32_t>(std::max<std::uint32_t>(forMs, 2), 499);
        AddStall(at, readerMs, keytrace::ScriptEvent::Stalled::Reader);
        AddStall(at + Between(0, readerMs / 2), Between(1, readerMs - 1),
                 keytrace::ScriptEvent::Stalled::Output);
        stalledUntil = at + readerMs;
      } else {
        AddStall(at, forMs,
                 wholeProgram ? keytrace::ScriptEvent::Stalled::All : keytrace::ScriptEvent::Stalled::Output);
        stalledUntil = at + forMs;
      }
      stalls_.emplace_back(at, stalledUntil);
    }
    script.events = events_;
    script.runUntilMs = t_ + 1500;
    return script;
  }

  void AddStall(std::uint32_t at, std::uint32_t forMs, keytrace::ScriptEvent::Stalled which) {
    keytrace::ScriptEvent stall;
    stall.kind = keytrace::ScriptEvent::Kind::Stall;
    stall.stalled = which;
    stall.atMs = at;
    stall.forMs = forMs;
    events_.push_back(stall);
  }

  const std::vector<std::string>& Expected() const { return expected_; }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& Stalls() const { return stalls_; }

 private:
  std::mt19937 rng_;
  std::uint32_t t_ = 0;
  std::uint32_t lastUp_ = 0;
  std::vector<keytrace::ScriptEvent> events_;
  std::vector<std::string> expected_;
  std::vector<std::uint32_t> lateReleases_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stalls_;
};

// What a window got, token by token, from the trace; and whatever is wrong with the trace's form: a key
// pressed and not released, a character press message without its release.
struct Typed {
  std::vector<std::string> tokens;
  std::string problems;
};

Typed Read(const std::string& trace) {
  Typed typed;
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  int held[256] = {};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    unsigned at = 0, vk = 0, state = 0, count = 0, ch = 0, flags = 0;
    char dir[8] = {};
    if (std::sscanf(lines[i].c_str(), "%u key %x %7s", &at, &vk, dir) == 3) {
      const bool down = std::string(dir) == "down";
      held[vk & 0xFF] += down ? 1 : -1;
      if (held[vk & 0xFF] < 0 || held[vk & 0xFF] > 1) typed.problems += "unbalanced: " + lines[i] + "\n";
      if (!down) continue;
      if (vk == 0x25) typed.tokens.push_back("<shift-left>");
      if (vk == 0x27) typed.tokens.push_back("<shift-right>");
      if (vk == 0x2E) typed.tokens.push_back("<delete>");
      if (vk == 0x5B) {
        unsigned next = 0;
        if (i + 1 < lines.size() && std::sscanf(lines[i + 1].c_str(), "%u key %x down", &at, &next) == 2 &&
            next >= 0xC1 && next <= 0xC4) {
          typed.tokens.push_back("<app" + std::to_string(next - 0xC0) + ">");
        } else {
          typed.tokens.push_back("<win>");
        }
      }
      if (vk != 0x00 && vk != 0x10 && vk != 0x25 && vk != 0x27 && vk != 0x2E && vk != 0x5B &&
          !(vk >= 0xC1 && vk <= 0xC4)) {
        typed.tokens.push_back("<key " + std::to_string(vk) + ">");
      }
    } else if (std::sscanf(lines[i].c_str(), "%u post %x %x %u %x", &at, &vk, &state, &count, &ch) == 5) {
      if (state == 0x2000080) typed.tokens.push_back(vk == 0x26 ? "<shift-up>" : "<shift-down>");
      if (state == 0x80 && count == 1) {
        typed.tokens.push_back(ch == 9 ? "<tab>" : std::string(1, static_cast<char>(ch)));
        if (ch != 9 && !(i + 1 < lines.size() && lines[i + 1].find(" post ") != std::string::npos))
          typed.problems += "a press message without its release: " + lines[i] + "\n";
      }
      if (state == 0x80 && count == 0) typed.tokens.push_back("<arrow " + std::to_string(vk) + ">");
    } else if (std::sscanf(lines[i].c_str(), "%u mouse %x", &at, &flags) == 2 && flags == 2) {
      typed.tokens.push_back("<start>");
    }
  }
  for (int vk = 0; vk < 256; ++vk) {
    if (held[vk] != 0) typed.problems += "key " + std::to_string(vk) + " left held\n";
  }
  return typed;
}

std::string Joined(const std::vector<std::string>& tokens) {
  std::string text;
  for (const std::string& t : tokens) text += t.size() == 1 ? t : " " + t + " ";
  return text;
}

void SweepForms(std::uint64_t first, bool wholeProgram) {
  if (known_faults::Skip("StallSweep")) {
    GTEST_SKIP() << known_faults::Reason("StallSweep");
  }
  for (std::uint64_t seed : SeedRange(first, 150)) {
    FormTypist typist(static_cast<std::uint32_t>(seed));
    const keytrace::Script script = typist.Build(wholeProgram);
    const keytrace::ReplayResult result = keytrace::Replay(script, seed);
    for (const auto& [from, until] : typist.Stalls()) seed_range::NoteStall(from, until);
    ASSERT_TRUE(result.simErrors.empty()) << "seed " << seed << ": " << result.simErrors.front();
    const Typed typed = Read(result.trace);
    EXPECT_EQ(Joined(typed.tokens), Joined(typist.Expected())) << "seed " << seed;
    EXPECT_EQ(typed.problems, "") << "seed " << seed;
  }
}

TEST(StallSweep, AFormFilledInWithTheWholeProgramStalledTypesExactlyWhatWasPressed) {
  SweepForms(1, true);
}

TEST(StallSweep, AFormFilledInWithTheOutputThreadStalledTypesExactlyWhatWasPressed) {
  SweepForms(100001, false);
}

}  // namespace
