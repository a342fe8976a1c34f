// The scan-code table, checked against an expectation written out key by key in a different form: one
// string per key giving what it types under each layer, decoded here by a small parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "keypath/key_map.h"

namespace {

// What one byte should find under one layer.
struct Expected {
  bool anyLayer = false;
  std::uint16_t outCode = 0;
  std::uint16_t storedLayer = 0;
  std::uint16_t code = 0;      // layer rows only
  std::uint8_t companion = 0;  // layer rows only
  std::uint32_t keyUp = 0;
};

// Per key: make code, then the plain, shifted, Fn (also Fn-lock) and Ctrl meanings. A meaning is either a
// single printable character (output code = character), "U+hhhh/oo" (character with a different output
// code), "vkHH" or "vkHH+CC/OOO" (virtual key, companion, output code; plain vkHH has output 0x100 + HH), or
// "none" for no row. BS and CR stand for Backspace and Enter; "BS/2E" is Backspace with output code 0x2E.
constexpr const char* kLayerKeys[] = {
    "10 q Q 1 none",
    "11 w W 2 none",
    "12 e E 3 none",
    "13 r R 4 none",
    "14 t T 5 U+00A3/A3",
    "15 y Y 6 none",
    "16 u U 7 none",
    "17 i I 8 none",
    "18 o O 9 none",
    "19 p P 0 none",
    "1E a A * vkA2+41/804",
    "1F s S / none",
    "20 d D + none",
    "21 f F - none",
    "22 g G = none",
    "23 h H : none",
    "24 j J ' none",
    "25 k K \" none",
    "26 l L @ none",
    "2C z Z $ vkA2+5A/805",
    "2D x X ( vkA2+58/803",
    "2E c C ) vkA2+43/801",
    "2F v V ? vkA2+56/802",
    "30 b B ! none",
    "31 n N , none",
    "32 m M . none",
    "4B vk25 vk25 % none",
    "4D vk27 vk27 \\ none",
    "50 vk28 vk28 U+20AC/AD none",
    "48 vk26 vk26 _ none",
    "39 vk20 vk20 vk20 none",
    "0E BS BS/2E BS/2E none",
    "1C CR CR CR none",
};

// Keys that mean the same under every layer: make code, output code, stored layer, code.
struct AnyLayerKey {
  std::uint8_t make;
  std::uint16_t outCode;
  std::uint16_t storedLayer;
  std::uint16_t code;
};
constexpr AnyLayerKey kAnyLayerKeys[] = {
    {0x71, 0x201, 0, 0},       {0x72, 0x202, 0, 0},      {0x74, 0x203, 0, 0}, {0x75, 0x204, 0, 0},
    {0x73, 0x1001, 0x1004, 0}, {0x3A, 0x420, 0x1001, 0}, {0x2A, 0x401, 0, 0}, {0x1D, 0x1B, 0x1001, 0x1B},
};

constexpr std::uint32_t kLayers[] = {LAYER_PLAIN, LAYER_SHIFT, LAYER_FN, LAYER_FNLOCK, LAYER_CTRL};

std::optional<Expected> ParseMeaning(const std::string& token) {
  if (token == "none") return std::nullopt;
  Expected e;
  unsigned a = 0, b = 0, c = 0;
  if (token.size() == 1) {
    e.code = e.outCode = static_cast<unsigned char>(token[0]);
  } else if (std::sscanf(token.c_str(), "U+%4x/%x", &a, &b) == 2) {
    e.code = static_cast<std::uint16_t>(a);
    e.outCode = static_cast<std::uint16_t>(b);
  } else if (std::sscanf(token.c_str(), "vk%2x+%2x/%x", &a, &b, &c) == 3) {
    e.code = static_cast<std::uint16_t>(a);
    e.companion = static_cast<std::uint8_t>(b);
    e.outCode = static_cast<std::uint16_t>(c);
  } else if (std::sscanf(token.c_str(), "vk%2x", &a) == 1) {
    e.code = static_cast<std::uint16_t>(a);
    e.outCode = static_cast<std::uint16_t>(0x100 + a);
  } else if (token == "BS" || token == "CR") {
    e.code = e.outCode = token == "BS" ? 0x08 : 0x0D;
  } else if (token == "BS/2E") {
    e.code = 0x08;
    e.outCode = 0x2E;
  } else {
    ADD_FAILURE() << "bad expectation token " << token;
  }
  return e;
}

// (byte, layer) -> expected row, built from the two lists above.
std::map<std::pair<int, std::uint32_t>, Expected> BuildExpectations() {
  std::map<std::pair<int, std::uint32_t>, Expected> table;
  for (const char* line : kLayerKeys) {
    std::vector<std::string> tokens;
    std::string current;
    for (const char* p = line;; ++p) {
      if (*p == ' ' || *p == 0) {
        tokens.push_back(current);
        current.clear();
        if (*p == 0) break;
      } else {
        current += *p;
      }
    }
    EXPECT_EQ(tokens.size(), 5u) << line;
    int make = std::stoi(tokens[0], nullptr, 16);
    const std::uint32_t columns[] = {LAYER_PLAIN, LAYER_SHIFT, LAYER_FN, LAYER_CTRL};
    for (int column = 0; column < 4; ++column) {
      std::optional<Expected> meaning = ParseMeaning(tokens[1 + column]);
      if (!meaning) continue;
      std::vector<std::uint32_t> layers{columns[column]};
      if (columns[column] == LAYER_FN) layers.push_back(LAYER_FNLOCK);
      for (std::uint32_t layer : layers) {
        Expected e = *meaning;
        e.storedLayer = static_cast<std::uint16_t>(layer);
        table[{make, layer}] = e;
        e.keyUp = 2;
        table[{make + 0x80, layer}] = e;
      }
    }
  }
  for (const AnyLayerKey& key : kAnyLayerKeys) {
    for (std::uint32_t layer : kLayers) {
      Expected e{true, key.outCode, key.storedLayer, key.code, 0, 0};
      table[{key.make, layer}] = e;
      e.keyUp = 2;
      table[{key.make + 0x80, layer}] = e;
    }
  }
  return table;
}

std::string LayerName(std::uint32_t layer) {
  switch (layer) {
    case LAYER_PLAIN:
      return "plain";
    case LAYER_SHIFT:
      return "shift";
    case LAYER_FN:
      return "fn";
    case LAYER_FNLOCK:
      return "fnlock";
    case LAYER_CTRL:
      return "ctrl";
  }
  return "?";
}

TEST(KeyMap, HoldsTheRowsAndAnAllZeroTerminator) {
  EXPECT_EQ(sizeof(g_KeyMap) / sizeof(g_KeyMap[0]), 293u);
  for (int i = 0; i < KEYMAP_ROWS; ++i) EXPECT_NE(g_KeyMap[i].wOutCode, 0) << "row " << i;
  const KeyMapEntry& end = g_KeyMap[KEYMAP_ROWS];
  EXPECT_EQ(end.wOutCode, 0);
  EXPECT_EQ(end.bScan, 0);
  EXPECT_EQ(end.wLayer, 0);
  EXPECT_EQ(end.bMatchLayer, 0);
  EXPECT_EQ(end.dwKeyUp, 0u);
  EXPECT_EQ(end.wCode, 0);
  EXPECT_EQ(end.bCompanionVk, 0);
  EXPECT_EQ(end.bAltChar, 0);
}

TEST(KeyMap, EveryByteUnderEveryLayerFindsTheExpectedRow) {
  const auto expectations = BuildExpectations();
  for (int b = 0; b < 256; ++b) {
    for (std::uint32_t layer : kLayers) {
      SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << b << " under " << LayerName(layer));
      const KeyMapEntry* row = LookupKeyMap(static_cast<std::uint8_t>(b), layer);
      auto it = expectations.find({b, layer});
      if (it == expectations.end()) {
        EXPECT_EQ(row, nullptr);
        continue;
      }
      ASSERT_NE(row, nullptr);
      const Expected& e = it->second;
      EXPECT_EQ(row->bScan, b);
      EXPECT_EQ(row->bMatchLayer, e.anyLayer ? 0 : 1);
      EXPECT_EQ(row->wOutCode, e.outCode);
      EXPECT_EQ(row->wLayer, e.storedLayer);
      EXPECT_EQ(row->dwKeyUp, e.keyUp);
      if (e.anyLayer) {
        EXPECT_EQ(row->wCode, e.code);
        EXPECT_EQ(row->bCompanionVk, 0);
      } else if (e.keyUp == 0) {  // the codes of break rows are never read
        EXPECT_EQ(row->wCode, e.code);
        EXPECT_EQ(row->bCompanionVk, e.companion);
      }
    }
  }
}

// The cases a reader of the table is most likely to get wrong, by name.
TEST(KeyMap, NamedLookups) {
  struct Case {
    const char* what;
    std::uint8_t b;
    std::uint32_t layer;
    bool found;
    std::uint16_t outCode;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"Up under Fn-lock is the underscore, not the arrow", 0x48, LAYER_FNLOCK, true, 0x5F, 0x5F},
      {"Left under Fn-lock is the percent sign", 0x4B, LAYER_FNLOCK, true, 0x25, 0x25},
      {"Right under Fn is the backslash", 0x4D, LAYER_FN, true, 0x5C, 0x5C},
      {"Down under Fn types the euro sign with output code 0xAD", 0x50, LAYER_FN, true, 0xAD, 0x20AC},
      {"Up plain is the arrow action", 0x48, LAYER_PLAIN, true, OUT_VK_UP, 0x26},
      {"Backspace shifted types 0x08 with output code 0x2E", 0x0E, LAYER_SHIFT, true, 0x2E, 0x08},
      {"Space under Fn is still the space action", 0x39, LAYER_FN, true, OUT_VK_SPACE, 0x20},
      {"Ctrl+T is the pound sign", 0x14, LAYER_CTRL, true, 0xA3, 0xA3},
      {"Ctrl+C is left Control with C", 0x2E, LAYER_CTRL, true, OUT_CTRL_C, 0xA2},
      {"Ctrl+B has no row", 0x30, LAYER_CTRL, false, 0, 0},
      {"Space has no Ctrl row", 0x39, LAYER_CTRL, false, 0, 0},
      {"Fn break matches under Ctrl", 0xF3, LAYER_CTRL, true, OUT_FN, 0},
      {"Shift make matches under Fn-lock", 0x2A, LAYER_FNLOCK, true, OUT_SHIFT, 0},
      {"Caps Lock break matches under Fn", 0xBA, LAYER_FN, true, OUT_CAPS, 0},
      {"Application key 4 break matches under Shift", 0xF5, LAYER_SHIFT, true, OUT_APP4, 0},
      {"Ctrl carries 0x1B", 0x1D, LAYER_PLAIN, true, OUT_CTRL, 0x1B},
      {"byte 0x00 has no row", 0x00, LAYER_PLAIN, false, 0, 0},
      {"the keyboard's control byte 0x55 has no row", 0x55, LAYER_PLAIN, false, 0, 0},
      {"byte 0xFF has no row", 0xFF, LAYER_FN, false, 0, 0},
  };
  for (const Case& c : cases) {
    const KeyMapEntry* row = LookupKeyMap(c.b, c.layer);
    if (!c.found) {
      EXPECT_EQ(row, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(row, nullptr) << c.what;
    EXPECT_EQ(row->wOutCode, c.outCode) << c.what;
    EXPECT_EQ(row->wCode, c.code) << c.what;
  }
}

TEST(KeyMap, CtrlLayerHasRowsForSixKeysOnly) {
  std::vector<int> withCtrlRow;
  for (int b = 0; b < 0x80; ++b) {
    const KeyMapEntry* row = LookupKeyMap(static_cast<std::uint8_t>(b), LAYER_CTRL);
    if (row != nullptr && row->bMatchLayer == 1) withCtrlRow.push_back(b);
  }
  EXPECT_EQ(withCtrlRow, (std::vector<int>{0x14, 0x1E, 0x2C, 0x2D, 0x2E, 0x2F}));
}

// Order of the rows: every make row directly followed by its break row, except the application keys whose
// four makes come before their four breaks; the application keys before the other any-layer keys.
TEST(KeyMap, RowsAreLaidOutInMakeBreakPairs) {
  int i = 0;
  while (i < KEYMAP_ROWS && g_KeyMap[i].bMatchLayer == 1) {
    const KeyMapEntry& make = g_KeyMap[i];
    const KeyMapEntry& brk = g_KeyMap[i + 1];
    EXPECT_LT(make.bScan, 0x80) << "row " << i;
    EXPECT_EQ(make.dwKeyUp, 0u) << "row " << i;
    EXPECT_EQ(brk.bScan, make.bScan + 0x80) << "row " << i + 1;
    EXPECT_EQ(brk.dwKeyUp, 2u) << "row " << i + 1;
    EXPECT_EQ(brk.wOutCode, make.wOutCode) << "row " << i + 1;
    EXPECT_EQ(brk.wLayer, make.wLayer) << "row " << i + 1;
    EXPECT_EQ(brk.bMatchLayer, 1) << "row " << i + 1;
    i += 2;
  }
  EXPECT_EQ(i, 276);
  const std::uint8_t anyLayerScans[] = {0x71, 0x72, 0x74, 0x75, 0xF1, 0xF2, 0xF4, 0xF5,
                                        0x73, 0xF3, 0x3A, 0xBA, 0x2A, 0xAA, 0x1D, 0x9D};
  for (std::uint8_t scan : anyLayerScans) {
    EXPECT_EQ(g_KeyMap[i].bMatchLayer, 0) << "row " << i;
    EXPECT_EQ(g_KeyMap[i].bScan, scan) << "row " << i;
    EXPECT_EQ(g_KeyMap[i].dwKeyUp, (scan & 0x80) ? 2u : 0u) << "row " << i;
    ++i;
  }
  EXPECT_EQ(i, KEYMAP_ROWS);
}

TEST(KeyMap, NoByteMatchesTwoRowsUnderOneLayer) {
  for (int b = 0; b < 256; ++b) {
    for (std::uint32_t layer : kLayers) {
      int matches = 0;
      for (int i = 0; i < KEYMAP_ROWS; ++i) {
        const KeyMapEntry& row = g_KeyMap[i];
        if (row.bScan == b && (row.bMatchLayer == 0 || row.wLayer == layer)) ++matches;
      }
      EXPECT_LE(matches, 1) << "byte " << b << " under " << LayerName(layer);
    }
  }
}

TEST(KeyMap, AccentedAlternativesOnlyOnTheTopLetterRow) {
  for (int i = 0; i < KEYMAP_ROWS; ++i) {
    const KeyMapEntry& row = g_KeyMap[i];
    const int make = row.bScan & 0x7F;
    const bool topRow = row.bMatchLayer == 1 && make >= 0x10 && make <= 0x19;
    if (!topRow) {
      EXPECT_EQ(row.bAltChar, 0) << "row " << i;
      continue;
    }
    // A Latin-1 letter: 0xC0 to 0xFF without the multiplication and division signs.
    EXPECT_GE(row.bAltChar, 0xC0) << "row " << i;
    EXPECT_NE(row.bAltChar, 0xD7) << "row " << i;
    EXPECT_NE(row.bAltChar, 0xF7) << "row " << i;
  }
}

}  // namespace
