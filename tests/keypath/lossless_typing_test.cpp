// Every key made is typed once, in order, however soon the next byte follows and however late the output
// thread runs; a first typing comes at the byte's own instant; repeats keep their deadlines; the thread ends
// when the port is closed although it sleeps without a time-out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "keypath/output_thread.h"
#include "keypath/owed_typings.h"
#include "tests/keypath/sim_key_path.h"

namespace keypath_test {
namespace {

// Letters by make code; each types its own lower-case character.
struct Letter {
  std::uint8_t make;
  char ch;
};
constexpr Letter kLetters[] = {{0x1E, 'a'}, {0x30, 'b'}, {0x2E, 'c'}, {0x20, 'd'}, {0x12, 'e'}, {0x21, 'f'},
                               {0x22, 'g'}, {0x23, 'h'}, {0x17, 'i'}, {0x24, 'j'}, {0x25, 'k'}, {0x26, 'l'},
                               {0x32, 'm'}, {0x31, 'n'}, {0x18, 'o'}, {0x19, 'p'}, {0x10, 'q'}, {0x13, 'r'},
                               {0x1F, 's'}, {0x14, 't'}, {0x16, 'u'}, {0x2F, 'v'}, {0x11, 'w'}, {0x2D, 'x'},
                               {0x15, 'y'}, {0x2C, 'z'}};
constexpr std::size_t kLetterCount = sizeof kLetters / sizeof kLetters[0];

// The characters that the trace typed as press messages, in order, and the time of each.
struct Typed {
  std::string chars;
  std::vector<std::uint32_t> times;
};
Typed TypedCharacters() {
  Typed typed;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.kind == sim::EffectKind::Post && e.flags == 0x80 && e.count == 1) {
      typed.chars += static_cast<char>(e.ch);
      typed.times.push_back(e.atMs);
    }
  }
  return typed;
}

// Bytes at their times, fed as one burst per instant.
class Keyboard {
 public:
  void At(std::uint32_t ms, std::uint8_t byte) { bytes_[ms].push_back(byte); }
  void Feed() const {
    for (const auto& [ms, burst] : bytes_) sim::FeedBytes(u"COM1:", ms, burst);
  }
  std::uint32_t End() const { return bytes_.empty() ? 0 : bytes_.rbegin()->first; }

 private:
  std::map<std::uint32_t, std::vector<std::uint8_t>> bytes_;
};

class LosslessTyping : public SimKeyPath {
 protected:
  void FreshWorld(std::uint64_t seed, std::uint32_t switchPerMille = sim::Options{}.switchPerMille) {
    sim::Options options;
    options.seed = seed;
    options.switchPerMille = switchPerMille;
    sim::Reset(options);
    ResetKeyState();
    InitKeyState();
  }
};

// A typist with rollover (the next key goes down before the last comes up), while the output thread is kept
// from running for 50 to 500 ms now and then, as on a loaded machine. Holds stay below the delay, so every
// press message in the trace is a first typing.
TEST_F(LosslessTyping, AStarvedOutputThreadStillTypesEveryKeyOnceInOrder) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    FreshWorld(seed);
    StartKeyPath(150, 2000);
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    Keyboard keyboard;
    std::string expected;
    std::vector<bool> down(kLetterCount, false);
    std::vector<std::uint32_t> upAt(kLetterCount, 0);
    std::uint32_t t = 20;
    for (int key = 0; key < 80; ++key) {
      t += 1 + rng() % 120;
      std::size_t k = rng() % kLetterCount;
      while (upAt[k] >= t) k = (k + 1) % kLetterCount;  // a key still down is not pressed again
      keyboard.At(t, kLetters[k].make);
      upAt[k] = t + 1 + rng() % 250;
      keyboard.At(upAt[k], static_cast<std::uint8_t>(kLetters[k].make | 0x80));
      expected += kLetters[k].ch;
    }
    for (std::uint32_t at = 30; at < t; at += 200 + rng() % 600) {
      sim::StarveThread(g_hOutputThread, at, 50 + rng() % 451);
    }
    keyboard.Feed();
    sim::RunUntil(keyboard.End() + 1000);
    EXPECT_EQ(TypedCharacters().chars, expected) << "seed " << seed;
    EXPECT_EQ(UnbalancedKeys(), "") << "seed " << seed;
    StopKeyPath();
  }
}

// The line's full rate, 480 bytes a second, for a minute: key a down, key b down, a up, b up, over and over,
// a byte every 2 or 3 ms. Nothing is lost, and every first typing comes at its make's own instant.
TEST_F(LosslessTyping, AMinuteAtTheLinesFullRateLosesNothing) {
  StartKeyPath();
  Keyboard keyboard;
  std::string expected;
  std::vector<std::uint32_t> makeTimes;
  constexpr std::uint32_t kBytes = 480 * 60;
  for (std::uint32_t i = 0; i + 3 < kBytes; i += 4) {
    const Letter& first = kLetters[(i / 2) % kLetterCount];
    const Letter& second = kLetters[(i / 2 + 1) % kLetterCount];
    const std::uint8_t bytes[] = {first.make, second.make, static_cast<std::uint8_t>(first.make | 0x80),
                                  static_cast<std::uint8_t>(second.make | 0x80)};
    for (std::uint32_t j = 0; j < 4; ++j) {
      const std::uint32_t at = 10 + (i + j) * 1000 / 480;
      keyboard.At(at, bytes[j]);
      if (j < 2) makeTimes.push_back(at);
    }
    expected += first.ch;
    expected += second.ch;
  }
  keyboard.Feed();
  sim::RunUntil(keyboard.End() + 100);
  Typed typed = TypedCharacters();
  ASSERT_EQ(typed.chars, expected);
  EXPECT_EQ(typed.times, makeTimes);
}

// Owed typings beyond the ring's capacity: the first ones are typed in order, the later ones are refused,
// counted and each told with the error sound, and typing goes on normally once the thread runs again.
TEST_F(LosslessTyping, BeyondTheRingsCapacityTheOldestKeysAreTypedAndTheNewestRefused) {
  StartKeyPath();
  sim::StarveThread(g_hOutputThread, 5, 3000);
  Keyboard keyboard;
  std::string expected;
  constexpr std::uint32_t kTaps = OWED_TYPINGS_CAPACITY + 20;
  for (std::uint32_t i = 0; i < kTaps; ++i) {
    const Letter& letter = kLetters[i % kLetterCount];
    keyboard.At(10 + 10 * i, letter.make);
    keyboard.At(15 + 10 * i, static_cast<std::uint8_t>(letter.make | 0x80));
    if (i < OWED_TYPINGS_CAPACITY) expected += letter.ch;
  }
  keyboard.At(3100, 0x2C);  // z, after the thread runs again
  keyboard.At(3150, 0xAC);
  expected += 'z';
  keyboard.Feed();
  sim::RunUntil(3300);
  EXPECT_EQ(TypedCharacters().chars, expected);
  Locked([] { EXPECT_EQ(g_nOwedTypingsDropped, 20u); });
  int errorSounds = 0;
  for (const sim::Effect& e : sim::Trace()) {
    errorSounds += e.kind == sim::EffectKind::Sound && e.flags == plat::SOUND_ERROR ? 1 : 0;
  }
  EXPECT_EQ(errorSounds, 20);
}

// The delay and the intervals run against deadlines from the start of the wait: a thread that wakes late
// (kept from running for 7 ms in the delay, 11 ms in an interval) types its repeats on time all the same.
TEST_F(LosslessTyping, ALateWakeUpDoesNotDelayTheRepeats) {
  StartKeyPath(150, 250);
  Feed(101, {0x1E});
  Feed(790, {0x9E});
  sim::StarveThread(g_hOutputThread, 200, 7);
  sim::StarveThread(g_hOutputThread, 420, 11);
  sim::RunUntil(900);
  EXPECT_EQ(TypedCharacters().times, (std::vector<std::uint32_t>{101, 351, 501, 651}));
}

// The delay and each interval count from the typing they follow, not from the end of what the thread does
// after it: reading the foreground window's title (3 ms here) does not lengthen the delay.
TEST_F(LosslessTyping, TheDelayCountsFromTheFirstTyping) {
  sim::SetForegroundWindow(sim::AddForeignWindow(u"edit", u"Inbox"));
  sim::SetForeignTitleReadTime(3);
  StartKeyPath(150, 250);
  Feed(101, {0x1E});
  Feed(790, {0x9E});
  sim::RunUntil(900);
  EXPECT_EQ(TypedCharacters().times, (std::vector<std::uint32_t>{101, 351, 501, 651}));
}

// The whole program kept from running (reader and output thread, as on a machine busy with other work) while
// a key goes up: the time it stood still is not taken for the key being held. Whichever thread runs first
// when both may run again, the release, read late, is seen before the delay is over; the key is typed once.
TEST_F(LosslessTyping, AStallOfTheWholeProgramIsNotTakenForAHeldKey) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    FreshWorld(seed);
    StartKeyPath(150, 250);
    Feed(101, {0x1E});
    Feed(250, {0x9E});
    sim::StarveThread(g_hOutputThread, 200, 400);
    sim::StarveThread(g_hReaderThread, 200, 410);  // the reader needs a moment more to see its port again
    sim::RunUntil(1200);
    EXPECT_EQ(TypedCharacters().chars, "a") << "seed " << seed;
    StopKeyPath();
  }
}

// A release, a new key and the chord are each seen at once, not at the next slice.
TEST_F(LosslessTyping, AReleaseOrANewKeyEndsAWaitAtOnce) {
  StartKeyPath(150, 250);
  Feed(101, {0x1E});
  Feed(203, {0x30});  // b during a's delay: typed at once
  Feed(460, {0x2E});  // c during b's first interval (b repeats at 453)
  Feed(470, {0xAE});
  Feed(471, {0x1E});  // a again: c's release ended the delay at once, a is typed at once
  sim::RunUntil(600);
  Typed typed = TypedCharacters();
  EXPECT_EQ(typed.chars, "abbca");
  EXPECT_EQ(typed.times, (std::vector<std::uint32_t>{101, 203, 453, 460, 471}));
}

// A key made at the start of a burst is announced to the output thread at once, not after the reader has read
// and handled the rest of the burst (here four control bytes, each a sound): with every platform call a point
// where the scheduler may switch, some seeds type the key before the last sound. It is typed once in every
// seed.
TEST_F(LosslessTyping, AKeyIsTypedWhileTheRestOfItsBurstIsStillRead) {
  int typedBeforeTheBurstsEnd = 0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    FreshWorld(seed, 1000);
    StartKeyPath();
    Feed(101, {0x1E, 0x55, 0x55, 0x55, 0x55});
    sim::RunUntil(200);
    EXPECT_EQ(TypedCharacters().chars, "a") << "seed " << seed;
    std::size_t typedAt = SIZE_MAX, lastSoundAt = 0;
    for (std::size_t i = 0; i < sim::Trace().size(); ++i) {
      const sim::Effect& e = sim::Trace()[i];
      if (e.kind == sim::EffectKind::Post && typedAt == SIZE_MAX) typedAt = i;
      if (e.kind == sim::EffectKind::Sound) lastSoundAt = i;
    }
    typedBeforeTheBurstsEnd += typedAt < lastSoundAt ? 1 : 0;
    StopKeyPath();
  }
  EXPECT_GT(typedBeforeTheBurstsEnd, 0);
}

// The output thread sleeps without a time-out while nothing is owed; the closing of the port still ends it:
// the reader, whose wait ends with the port, wakes it once the closer has set the port to -1.
TEST_F(LosslessTyping, ClosingThePortEndsTheSleepingOutputThread) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    FreshWorld(seed);
    StartKeyPath();
    Feed(10, {0x1E, 0x9E});
    sim::RunUntil(100);
    ASSERT_FALSE(sim::ThreadEnded(g_hOutputThread));
    Locked([] {
      plat::CloseHandle(g_hComPort);
      g_hComPort = plat::kInvalidHandle;
    });
    sim::RunFor(10);
    EXPECT_TRUE(sim::ThreadEnded(g_hReaderThread)) << "seed " << seed;
    EXPECT_TRUE(sim::ThreadEnded(g_hOutputThread)) << "seed " << seed;
    started_ = false;
  }
}

// Whoever ends the reader itself (the settings program's stop) wakes the output thread after closing.
TEST_F(LosslessTyping, AWakeUpAfterTheCloseEndsTheOutputThreadWhenTheReaderWasEnded) {
  StartKeyPath();
  sim::RunUntil(100);
  Locked([] {
    plat::CloseHandle(g_hComPort);
    plat::TerminateThread(g_hReaderThread, 1);
    g_hComPort = plat::kInvalidHandle;
  });
  WakeOutputThread();
  sim::RunFor(10);
  EXPECT_TRUE(sim::ThreadEnded(g_hOutputThread));
  started_ = false;
}

}  // namespace
}  // namespace keypath_test
