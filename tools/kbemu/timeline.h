// Key strokes laid out in time the way a person types: each transition is one byte at a moment in ms.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/kbemu/key_strokes.h"

namespace kbemu {

// How a person types. Every interval drawn from press, gap and modifier_gap varies by up to +-jitter ms,
// from a generator seeded with seed, so a run can be repeated exactly. Explicit waits and holds are exact.
//
// With wpm set, keys are typed the way measured typists type instead: each key is held for a log-normal
// time (mean 116 ms, standard deviation 30 ms, cut at 200 ms so that no key is held into the typematic
// delay) and the presses follow each other at ex-Gaussian intervals (a normal part plus an exponential
// part, the usual model of inter-key intervals) whose mean gives wpm words of five key presses a minute:
// normal mean 0.6 x, standard deviation 0.25 x and exponential mean 0.4 x the mean interval. Holds and
// intervals are drawn independently, so a key is often pressed before the previous one is released
// (rollover), and now and then two presses come within a few ms, as in fast typing; press, gap,
// modifier_gap and jitter are then not used. A key is never pressed again before its own release (its
// hold is cut short, to no less than 20 ms), and successive transitions are at least 2 ms apart, since the
// line carries one byte per 2.08 ms at 4800 baud.
struct Timing {
  int press_ms = 60;         // how long a key stays down in ordinary typing
  int gap_ms = 120;          // from a key's release to the next key's press
  int modifier_gap_ms = 40;  // from a one-shot modifier's release to the key it modifies
  int jitter_ms = 15;
  std::uint64_t seed = 1;
  int wpm = 0;  // 0: the fixed press and gap above; otherwise human timing at this speed
};

inline constexpr double kHumanHoldMeanMs = 116.0;
inline constexpr double kHumanHoldSdMs = 30.0;
inline constexpr int kHumanLongestHoldMs = 200;
inline constexpr double kHumanIntervalNormalMean = 0.6;  // parts of the mean press interval
inline constexpr double kHumanIntervalNormalSd = 0.25;
inline constexpr double kHumanIntervalExponentialMean = 0.4;
inline constexpr int kHumanShortestHoldMs = 20;
inline constexpr int kLineByteMs = 2;  // the shortest spacing of two transitions in human timing

struct TimedByte {
  std::int64_t at_ms;
  std::uint8_t byte;
  bool operator==(const TimedByte&) const = default;
};

inline constexpr std::uint8_t kBreakBit = 0x80;

// Builds the byte sequence step by step; the cursor is the time of the next transition.
class Timeline {
 public:
  explicit Timeline(const Timing& timing);

  void Stroke(KeyStroke stroke);              // one-shot modifier (if any), then the key
  void Tap(std::uint8_t make);                // press, release, gap
  void Down(std::uint8_t make);               // press only, then gap
  void Up(std::uint8_t make);                 // release only, then gap
  void Hold(std::uint8_t make, int hold_ms);  // press, exactly hold_ms, release, gap
  void Wait(int ms);                          // nothing for exactly ms
  // A raw byte at the cursor, then a gap; with interval_ms, exactly that long after the previous byte.
  void Raw(std::uint8_t byte, std::optional<int> interval_ms);

  // The transitions in the order they are sent; in human timing sorted by time and spaced by the line.
  std::vector<TimedByte> bytes() const;

 private:
  int Vary(int base_ms);
  double Uniform();
  double Normal();
  int HumanHold();
  int HumanInterval();
  void Emit(std::uint8_t byte) { bytes_.push_back({cursor_ms_, byte}); }
  bool Human() const { return timing_.wpm > 0; }
  // Human timing: presses make at the cursor, first cutting short its own hold if it is still down.
  void HumanPress(std::uint8_t make);
  void HumanRelease(std::uint8_t make, std::int64_t at_ms);

  Timing timing_;
  std::uint64_t rng_state_;
  std::int64_t cursor_ms_ = 0;
  std::vector<TimedByte> bytes_;
  // Human timing: each key's last press, and where its release is in bytes_ (-1 while there is none).
  std::int64_t press_at_[128];
  std::int64_t release_index_[128];
};

}  // namespace kbemu
