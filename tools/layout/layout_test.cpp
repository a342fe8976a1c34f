// The layout pictures against the scan-code table: nothing in the table is left out, nothing is drawn twice,
// and the legends read as the user should read them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/layout/layout_picture.h"
#include "tools/layout/layout_svg.h"

namespace kblayout {
namespace {

// The pointer goes into the caller's vector and holds only while that vector lives unchanged; null
// when no key has the code.
const DrawnKey* KeyOf(const std::vector<DrawnKey>& keys, std::uint8_t make) {
  for (const DrawnKey& key : keys) {
    if (key.make == make) return &key;
  }
  return nullptr;
}

// Compares addresses, not contents: a legend must point at this very row of g_KeyMap, so a
// different row with equal fields doesn't count.
bool Shows(const DrawnKey& key, const KeyMapEntry* row, int layer) {
  return key.legends[layer].row == row;
}

// Goes from the table to the picture: each make row must be behind at least one legend of its key.
// Rows that a chord covers pass too, because LegendFor keeps the table row with the chord's text.
TEST(LayoutPicture, EveryTableRowWithAnOutputIsDrawnOnItsKeyAndLayer) {
  const std::vector<DrawnKey> keys = BuildLayoutPicture();
  int checked = 0;
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if ((row->bScan & SCAN_BREAK) != 0) continue;  // break rows type nothing
    const DrawnKey* key = KeyOf(keys, row->bScan);
    ASSERT_NE(key, nullptr) << "make 0x" << std::hex << int(row->bScan) << " has no key in the picture";
    bool shown = false;
    for (Layer layer : kLayers) {
      // A row that ignores layers may turn up in any of the five, since rows for a single layer
      // can displace it in the others; a row for one layer counts only there.
      const bool rowsLayer = row->bMatchLayer == 0 || LayerCode(layer) == row->wLayer;
      if (rowsLayer && Shows(*key, row, static_cast<int>(layer))) shown = true;
    }
    EXPECT_TRUE(shown) << "make 0x" << std::hex << int(row->bScan) << " layer 0x" << row->wLayer;
    ++checked;
  }
  // Guards the loop itself: if the table ended early or make rows were missing, the checks above
  // would pass on fewer rows, but this count would not.
  EXPECT_EQ(checked, KEYMAP_ROWS / 2);
}

// Goes the other way, from the picture to the table, and also checks the geometry within each row.
TEST(LayoutPicture, NoKeyIsDrawnTwiceAndNoKeyIsInvented) {
  const std::vector<DrawnKey> keys = BuildLayoutPicture();
  std::set<std::uint8_t> makes;
  for (const DrawnKey& key : keys) {
    // insert reports false in `second` when the code is already in the set.
    EXPECT_TRUE(makes.insert(key.make).second) << "make 0x" << std::hex << int(key.make) << " drawn twice";
    bool inTable = false;
    // One layer with a row is enough, as a key may well be empty in some layers.
    for (const Legend& legend : key.legends) inTable = inTable || legend.row != nullptr;
    EXPECT_TRUE(inTable) << "make 0x" << std::hex << int(key.make) << " has no row in the table";
    for (const DrawnKey& other : keys) {
      if (&other == &key || other.row != key.row) continue;
      // Edges may touch: a key at 0 with width 4 and one at 4 are apart, since 0 + 4 <= 4.
      const bool apart = other.xQuarters + other.quarters <= key.xQuarters ||
                         key.xQuarters + key.quarters <= other.xQuarters;
      EXPECT_TRUE(apart) << "keys 0x" << std::hex << int(key.make) << " and 0x" << int(other.make)
                         << " overlap";
    }
  }
}

TEST(LayoutPicture, LegendsNameWhatTheKeyDoesInEachLayer) {
  struct Case {
    std::uint8_t make;
    Layer layer;
    LegendKind kind;
    const char* text;
  };
  // Expected values are written out by hand rather than worked out from g_KeyMap, so a wrong table
  // entry shows up as well as a wrong choice in LegendFor. Backspace appears under Shift, Fn and
  // Fn-lock to pin down that only one-shot Fn makes it a chord.
  const Case cases[] = {
      {0x1E, Layer::Plain, LegendKind::Character, "a"},
      {0x1E, Layer::Shift, LegendKind::Character, "A"},
      {0x10, Layer::FnLock, LegendKind::Character, "1"},
      {0x50, Layer::Fn, LegendKind::Character, "\u20ac"},  // types the euro sign, not its output code
      {0x14, Layer::Ctrl, LegendKind::Character, "\u00a3"},
      {0x2E, Layer::Ctrl, LegendKind::VirtualKey, "Ctrl+C"},
      {0x10, Layer::Ctrl, LegendKind::Empty, ""},  // no Ctrl row: nothing drawn
      {0x48, Layer::Plain, LegendKind::VirtualKey, "Up"},
      {0x39, Layer::Fn, LegendKind::VirtualKey, "Space"},
      {0x0E, Layer::Shift, LegendKind::Character, "Backspace"},
      {0x0E, Layer::Fn, LegendKind::Chord, "Del"},
      {0x0E, Layer::FnLock, LegendKind::Character, "Backspace"},
      {0x1C, Layer::Fn, LegendKind::Chord, "Tab"},
      {0x1D, Layer::Fn, LegendKind::Chord, "Start"},
      {0x1D, Layer::Plain, LegendKind::Modifier, "Ctrl"},
      {0x3A, Layer::Ctrl, LegendKind::Modifier, "Caps Lock"},
      {0x74, Layer::Shift, LegendKind::AppKey, "App 3"},
  };
  const std::vector<DrawnKey> keys = BuildLayoutPicture();
  for (const Case& c : cases) {
    const DrawnKey* key = KeyOf(keys, c.make);
    // Has to be fatal, because the next line uses the pointer.
    ASSERT_NE(key, nullptr);
    const Legend& legend = key->legends[static_cast<int>(c.layer)];
    EXPECT_EQ(legend.kind, c.kind) << "make 0x" << std::hex << int(c.make) << " " << LayerName(c.layer);
    EXPECT_EQ(legend.text, c.text) << "make 0x" << std::hex << int(c.make) << " " << LayerName(c.layer);
  }
}

TEST(LayoutSvg, EveryLegendOfALayerIsInItsPictureWithMarkupEscaped) {
  const std::vector<DrawnKey> keys = BuildLayoutPicture();
  for (Layer layer : kLayers) {
    const std::string svg = OneLayerSvg(keys, layer);
    for (const DrawnKey& key : keys) {
      const Legend& legend = key.legends[static_cast<int>(layer)];
      if (legend.kind == LegendKind::Empty) continue;
      // The picture holds a quote as an entity, so the search must look for that form.
      const std::string shown = legend.text == "\"" ? "&quot;" : legend.text;
      // The closing bracket before and the end tag after make it match a whole legend; otherwise
      // "a" would be found inside "Caps Lock" or the markup.
      EXPECT_NE(svg.find(">" + shown + "</text>"), std::string::npos)
          << LayerName(layer) << ": " << legend.text;
    }
  }
  // In the picture of all layers, no element may consist of a bare quote.
  EXPECT_EQ(AllLayersSvg(keys).find(">\"<"), std::string::npos);
}

}  // namespace
}  // namespace kblayout
