// Where each key sits on the folding keyboard: its rows from top to bottom, each key with the name that the
// keyboard emulator accepts for it, its make code and its width. The layout pictures draw these rows and the
// emulator presses keys by these names, so both follow one description of the hardware.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kblayout {

struct PhysicalKey {
  std::string_view name;  // lower case, as typed in a key script: "a", "space", "fn", "app1", ...
  std::uint8_t make;      // make code; the break code is make + 0x80
  std::uint8_t quarters;  // width in quarters of a letter key
};

using PhysicalRow = std::span<const PhysicalKey>;

// The rows of the keyboard, top row first, keys from left to right.
std::span<const PhysicalRow> PhysicalRows();

// The key of that name, or nothing.
std::optional<PhysicalKey> KeyByName(std::string_view name);

}  // namespace kblayout
