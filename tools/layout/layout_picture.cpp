/*
 * Works out what each physical key shows in each layer. BuildLayoutPicture walks the physical
 * rows, gives each key its place and asks LegendFor for its meaning layer by layer. LegendFor
 * finds a row of g_KeyMap by linear scan, where a zero wOutCode ends the table, and puts it into
 * words through CharacterText, VirtualKeyName or ModifierName. A legend keeps a pointer into
 * g_KeyMap rather than a copy of the row, so the picture can be traced back to the table.
 */
#include "tools/layout/layout_picture.h"

#include <cstdio>

#include "tools/layout/physical_rows.h"

namespace kblayout {
namespace {

// Encodes code points up to 0xFFFF in one to three bytes; 0x20AC takes the last branch and gives
// E2 82 AC.
std::string Utf8(std::uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

struct ShortName {
  const char* full;
  const char* brief;
};
constexpr ShortName kShortNames[] = {
    {"Backspace", "Bksp"}, {"Caps Lock", "Caps"}, {"Left", "\u2190"}, {"Up", "\u2191"},
    {"Right", "\u2192"},   {"Down", "\u2193"},    {"Start", "Start"},
};

std::string Shorten(const std::string& text) {
  for (const ShortName& name : kShortNames) {
    if (text == name.full) return name.brief;
  }
  return text;
}

Legend MakeLegend(LegendKind kind, std::string text, const KeyMapEntry* row) {
  Legend legend;
  legend.kind = kind;
  // Has to come before the next line, which moves the text away.
  legend.shortText = Shorten(text);
  legend.text = std::move(text);
  legend.row = row;
  return legend;
}

// A control character by the name of the key that types it; any other character as itself.
std::string CharacterText(std::uint32_t c) {
  // These five codes have the same number as a character and as a virtual key, so VirtualKeyName
  // can name them.
  if (c == 0x08 || c == 0x09 || c == 0x0D || c == 0x1B || c == 0x20) return VirtualKeyName(c);
  return Utf8(c);
}

// Finds the first row bound to exactly this layer; null also for a key whose row ignores the
// layer, which AnyLayerRow finds.
const KeyMapEntry* LayerRow(std::uint8_t make, std::uint32_t layer) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (row->bScan == make && row->bMatchLayer == 1 && row->wLayer == layer) return row;
  }
  return nullptr;
}

const KeyMapEntry* AnyLayerRow(std::uint8_t make) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (row->bScan == make && row->bMatchLayer == 0) return row;
  }
  return nullptr;
}

// Under one-shot Fn the decoder does not type these keys' rows but acts itself: forward delete, Tab and a
// tap on the Start button. Under Fn-lock the rows are typed as they are.
const char* FnChord(std::uint8_t make) {
  switch (make) {
    case SCAN_BACKSPACE:
      return "Del";
    case SCAN_ENTER:
      return "Tab";
    case SCAN_CTRL:
      return "Start";
    default:
      return nullptr;
  }
}

const char* ModifierName(std::uint8_t make) {
  switch (make) {
    case SCAN_SHIFT:
      return "Shift";
    case SCAN_CAPS:
      return "Caps Lock";
    case SCAN_FN:
      return "Fn";
    case SCAN_CTRL:
      return "Ctrl";
    default:
      return "?";
  }
}

// The order decides: under Fn a chord goes before the key's rows, a row for the layer beats one
// that ignores layers, and a key with neither gets an empty legend.
Legend LegendFor(std::uint8_t make, Layer layer) {
  if (layer == Layer::Fn) {
    if (const char* chord = FnChord(make)) {
      const KeyMapEntry* row = LayerRow(make, LAYER_FN);
      return MakeLegend(LegendKind::Chord, chord, row ? row : AnyLayerRow(make));
    }
  }
  if (const KeyMapEntry* row = LayerRow(make, LayerCode(layer))) {
    // The output code only tells characters from virtual keys; the text comes from wCode, because
    // the two can differ, as for the euro sign.
    if (row->wOutCode < OUT_FIRST_VK)
      return MakeLegend(LegendKind::Character, CharacterText(row->wCode), row);
    std::string text = VirtualKeyName(row->wCode);
    // The companion is named first: companion 0x11 with code 0x43 reads "Ctrl+C".
    if (row->bCompanionVk != 0) text += "+" + VirtualKeyName(row->bCompanionVk);
    return MakeLegend(LegendKind::VirtualKey, text, row);
  }
  if (const KeyMapEntry* row = AnyLayerRow(make)) {
    // Counts on the four application codes being consecutive: OUT_APP1 + 2 reads "App 3".
    if (row->wOutCode >= OUT_APP1 && row->wOutCode <= OUT_APP4)
      return MakeLegend(LegendKind::AppKey, "App " + std::to_string(row->wOutCode - OUT_APP1 + 1), row);
    return MakeLegend(LegendKind::Modifier, ModifierName(make), row);
  }
  return {};
}

}  // namespace

std::uint32_t LayerCode(Layer layer) {
  switch (layer) {
    case Layer::Plain:
      return LAYER_PLAIN;
    case Layer::Shift:
      return LAYER_SHIFT;
    case Layer::Fn:
      return LAYER_FN;
    case Layer::FnLock:
      return LAYER_FNLOCK;
    case Layer::Ctrl:
      return LAYER_CTRL;
  }
  return LAYER_PLAIN;
}

const char* LayerName(Layer layer) {
  // Indexed by the enum's value, so the order must follow Layer.
  constexpr const char* kNames[] = {"Plain", "Shift", "Fn", "Fn-lock", "Ctrl"};
  return kNames[static_cast<int>(layer)];
}

const char* LayerFileSuffix(Layer layer) {
  constexpr const char* kSuffixes[] = {"plain", "shift", "fn", "fnlock", "ctrl"};
  return kSuffixes[static_cast<int>(layer)];
}

std::string VirtualKeyName(std::uint32_t vk) {
  struct Named {
    std::uint32_t vk;
    const char* name;
  };
  static constexpr Named kNamed[] = {
      {0x08, "Backspace"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x10, "Shift"}, {0x11, "Ctrl"},  {0x1B, "Esc"},
      {0x20, "Space"},     {0x21, "PgUp"},  {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},  {0x25, "Left"},
      {0x26, "Up"},        {0x27, "Right"}, {0x28, "Down"},  {0x2E, "Del"},   {0x5B, "Win"},   {0xA2, "Ctrl"},
      {0xA3, "Ctrl"},      {0xC1, "App 1"}, {0xC2, "App 2"}, {0xC3, "App 3"}, {0xC4, "App 4"},
  };
  for (const Named& named : kNamed) {
    if (named.vk == vk) return named.name;
  }
  // Digits and capital letters have their ASCII codes as virtual keys, so 0x43 gives "C"; whatever
  // is left is shown in hex, 0xBA as "VK 0xBA".
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
  char text[16];
  std::snprintf(text, sizeof text, "VK 0x%02X", vk);
  return text;
}

std::vector<DrawnKey> BuildLayoutPicture() {
  std::vector<DrawnKey> keys;
  int rowIndex = 0;
  for (const PhysicalRow& row : PhysicalRows()) {
    int x = 0;
    for (const PhysicalKey& key : row) {
      DrawnKey drawn;
      drawn.make = key.make;
      drawn.row = rowIndex;
      drawn.xQuarters = x;
      drawn.quarters = key.quarters;
      for (Layer layer : kLayers) drawn.legends[static_cast<int>(layer)] = LegendFor(key.make, layer);
      keys.push_back(std::move(drawn));
      // Keys adjoin here without gaps: widths of 4 and 6 quarters put the third key at 10.
      x += key.quarters;
    }
    ++rowIndex;
  }
  return keys;
}

}  // namespace kblayout
