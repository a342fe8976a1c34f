// The keyboard as the user expects it to behave: a reference model of the decoder, sequential and without
// threads, written from the scan-code table and the decoder's rules (never by calling the decoder). It takes
// the bytes in the order a reader took them and says what each one must type, as tokens that a trace reads
// back to (TypedTokens).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keymodel {

// One typing the model expects. `repeats`: a first typing that goes on repeating while its key is the
// newest one held; `repeatToken` is how its repeats read.
struct Typing {
  std::string token;
  bool repeats = false;
  std::string repeatToken;
};

class KeyboardModel {
 public:
  // Back to rest: no modifier, no layer, no one-shot (a fresh start of the decoder).
  void Reset() { *this = KeyboardModel{}; }
  // What the byte types, in order (often nothing).
  std::vector<Typing> Feed(std::uint8_t b);
  // Whether the last byte fed was a make that leaves the key being repeated alone: Shift pressed again to
  // cancel a one-shot Shift, or one of the keyboard's own control bytes. Every other make stops it.
  bool LastMakeKeptRepeat() const { return keptRepeat_; }

 private:
  void Decode(std::uint8_t b, std::vector<Typing>* out);
  void Modifier(std::uint8_t b);
  void Flip();
  void EndFn();

  bool keptRepeat_ = false;
  std::uint32_t layer_ = 0;
  std::uint32_t saved_ = 0;
  bool fnLatched_ = false;
  bool fnDown_ = false;
  bool shiftDown_ = false;
  bool shiftAlone_ = false;
  bool shiftArmed_ = false;
  bool shiftApplied_ = false;
  bool ctrlOneShot_ = false;
};

// How a character reads in a token.
std::string CharToken(std::uint32_t ch);

// One thing typed, read back from a trace.
struct TypedToken {
  std::uint32_t atMs = 0;
  std::string token;
  std::size_t effect = 0;  // index of its first effect
};

}  // namespace keymodel
