// Key strokes laid out in time the way a person types: each transition is one byte at a moment in ms.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/kbemu/key_strokes.h"

namespace kbemu {

// How a person types. Every interval drawn from press, gap and modifier_gap varies by up to +-jitter ms,
// from a generator seeded with seed, so a run can be repeated exactly. Explicit waits and holds are exact.
struct Timing {
  int press_ms = 60;         // how long a key stays down in ordinary typing
  int gap_ms = 120;          // from a key's release to the next key's press
  int modifier_gap_ms = 40;  // from a one-shot modifier's release to the key it modifies
  int jitter_ms = 15;
  std::uint64_t seed = 1;
};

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

  const std::vector<TimedByte>& bytes() const { return bytes_; }

 private:
  int Vary(int base_ms);
  void Emit(std::uint8_t byte) { bytes_.push_back({cursor_ms_, byte}); }

  Timing timing_;
  std::uint64_t rng_state_;
  std::int64_t cursor_ms_ = 0;
  std::vector<TimedByte> bytes_;
};

}  // namespace kbemu
