// What the keyboard emulator presses for a character or a key name. Derived from the scan-code table, so
// the emulator and the decoder can never disagree about the layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kbemu {

// One character on the keyboard: an optional one-shot modifier (pressed and released first) and the key.
struct KeyStroke {
  std::uint8_t prefix;  // make code of Shift, Fn or Ctrl; 0 when the key is typed on its own
  std::uint8_t make;    // make code of the key itself
  bool operator==(const KeyStroke&) const = default;
};

// The stroke that types character c from the plain layer, or nothing when no key gives it. Plain keys win
// over shifted ones, shifted over Fn, Fn over Ctrl. Line feed and carriage return type Enter; Tab is Fn and
// Enter, which the decoder turns into a Tab key.
std::optional<KeyStroke> StrokeForChar(char32_t c);

// The make code of a named key, by the names of the keyboard's physical rows (a to z, space, enter,
// backspace, shift, ctrl, fn, caps, up, down, left, right, app1 to app4), or a make code written 0x00 to
// 0x7f.
std::optional<std::uint8_t> MakeCodeForName(std::string_view name);

}  // namespace kbemu
