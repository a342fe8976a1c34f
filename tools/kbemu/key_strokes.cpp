#include "tools/kbemu/key_strokes.h"

#include <array>
#include <charconv>

#include "keypath/key_map.h"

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

std::optional<std::uint8_t> MakeOfPlainChar(char32_t c) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (IsMakeRow(*row) && row->wLayer == LAYER_PLAIN && CharOfRow(*row) == c) return row->bScan;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> MakeOfAppKey(int n) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (row->bMatchLayer == 0 && row->wOutCode == OUT_APP1 + n - 1 && (row->bScan & SCAN_BREAK) == 0)
      return row->bScan;
  }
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
  struct Named {
    std::string_view name;
    std::uint8_t make;
  };
  static constexpr std::array<Named, 10> kNamed = {{
      {"enter", SCAN_ENTER},
      {"backspace", SCAN_BACKSPACE},
      {"shift", SCAN_SHIFT},
      {"ctrl", SCAN_CTRL},
      {"fn", SCAN_FN},
      {"caps", SCAN_CAPS},
      {"up", SCAN_UP},
      {"down", SCAN_DOWN},
      {"left", SCAN_LEFT},
      {"right", SCAN_RIGHT},
  }};
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
    return MakeOfPlainChar(static_cast<char32_t>(name[0]));
  if (name == "space") return MakeOfPlainChar(U' ');
  for (const Named& named : kNamed) {
    if (named.name == name) return named.make;
  }
  if (name.size() == 4 && name.substr(0, 3) == "app" && name[3] >= '1' && name[3] <= '4')
    return MakeOfAppKey(name[3] - '0');
  if (name.size() == 4 && name.substr(0, 2) == "0x") {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(name.data() + 2, name.data() + 4, value, 16);
    if (ec == std::errc() && end == name.data() + 4 && value < SCAN_BREAK)
      return static_cast<std::uint8_t>(value);
  }
  return std::nullopt;
}

}  // namespace kbemu
