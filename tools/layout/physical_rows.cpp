#include "tools/layout/physical_rows.h"

#include <array>

namespace kblayout {
namespace {

constexpr std::uint8_t kUnit = 4;  // a letter key is four quarters wide

// The digits and most punctuation are on the letter keys under Fn, so there is no number row; the four
// application keys and the arrows share the two bottom rows, with Up above Down.
constexpr std::array<PhysicalKey, 11> kTopRow = {{
    {"q", 0x10, kUnit},
    {"w", 0x11, kUnit},
    {"e", 0x12, kUnit},
    {"r", 0x13, kUnit},
    {"t", 0x14, kUnit},
    {"y", 0x15, kUnit},
    {"u", 0x16, kUnit},
    {"i", 0x17, kUnit},
    {"o", 0x18, kUnit},
    {"p", 0x19, kUnit},
    {"backspace", 0x0E, 6},
}};
constexpr std::array<PhysicalKey, 11> kHomeRow = {{
    {"caps", 0x3A, 5},
    {"a", 0x1E, kUnit},
    {"s", 0x1F, kUnit},
    {"d", 0x20, kUnit},
    {"f", 0x21, kUnit},
    {"g", 0x22, kUnit},
    {"h", 0x23, kUnit},
    {"j", 0x24, kUnit},
    {"k", 0x25, kUnit},
    {"l", 0x26, kUnit},
    {"enter", 0x1C, 5},
}};
constexpr std::array<PhysicalKey, 11> kBottomRow = {{
    {"shift", 0x2A, 6},
    {"z", 0x2C, kUnit},
    {"x", 0x2D, kUnit},
    {"c", 0x2E, kUnit},
    {"v", 0x2F, kUnit},
    {"b", 0x30, kUnit},
    {"n", 0x31, kUnit},
    {"m", 0x32, kUnit},
    {"app1", 0x71, kUnit},
    {"up", 0x48, kUnit},
    {"app2", 0x72, kUnit},
}};
constexpr std::array<PhysicalKey, 8> kSpaceRow = {{
    {"ctrl", 0x1D, 5},
    {"fn", 0x73, 5},
    {"space", 0x39, 4 * kUnit},
    {"app3", 0x74, kUnit},
    {"app4", 0x75, kUnit},
    {"left", 0x4B, kUnit},
    {"down", 0x50, kUnit},
    {"right", 0x4D, kUnit},
}};

constexpr std::array<PhysicalRow, 4> kRows = {{kTopRow, kHomeRow, kBottomRow, kSpaceRow}};

}  // namespace

std::span<const PhysicalRow> PhysicalRows() {
  return kRows;
}

std::optional<PhysicalKey> KeyByName(std::string_view name) {
  for (const PhysicalRow& row : kRows) {
    for (const PhysicalKey& key : row) {
      if (key.name == name) return key;
    }
  }
  return std::nullopt;
}

}  // namespace kblayout
