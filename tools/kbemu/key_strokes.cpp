#include "tools/kbemu/key_strokes.h"

#include <array>
#include <charconv>

#include "keypath/key_map.h"
#include "tools/layout/physical_rows.h"

namespace kbemu {
namespace {

// A layer the emulator can reach with one one-shot modifier, and that modifier.
struct ReachableLayer {
  std::uint32_t layer;
  std::uint8_t prefix;
};

constexpr std::array<ReachableLayer, 4> kReachableLayers = {{
    {LAYER_PLAIN, 0},
    {LAYER_SHIFT, SCAN_SHIFT},
    {LAYER_FN, SCAN_FN},
    {LAYER_CTRL, SCAN_CTRL},
}};

bool IsMakeRow(const KeyMapEntry& row) {
  return row.bMatchLayer == 1 && (row.bScan & SCAN_BREAK) == 0;
}

// What a layer row types, if it types a character: character rows type wCode; of the virtual-key rows
// only Space stands for a character.
std::optional<char32_t> CharOfRow(const KeyMapEntry& row) {
  if (row.wOutCode < OUT_FIRST_VK) return row.wCode;
  if (row.wOutCode == OUT_VK_SPACE) return U' ';
  return std::nullopt;
}

}  // namespace

std::optional<KeyStroke> StrokeForChar(char32_t c) {
  if (c == U'\n' || c == U'\r') c = 0x0D;
  if (c == U'\t') return KeyStroke{SCAN_FN, SCAN_ENTER};
  for (const ReachableLayer& reach : kReachableLayers) {
    for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
      if (IsMakeRow(*row) && row->wLayer == reach.layer && CharOfRow(*row) == c)
        return KeyStroke{reach.prefix, row->bScan};
    }
  }
  return std::nullopt;
}

std::optional<std::uint8_t> MakeCodeForName(std::string_view name) {
  if (std::optional<kblayout::PhysicalKey> key = kblayout::KeyByName(name)) return key->make;
  if (name.size() == 4 && name.substr(0, 2) == "0x") {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(name.data() + 2, name.data() + 4, value, 16);
    if (ec == std::errc() && end == name.data() + 4 && value < SCAN_BREAK)
      return static_cast<std::uint8_t>(value);
  }
  return std::nullopt;
}

}  // namespace kbemu
