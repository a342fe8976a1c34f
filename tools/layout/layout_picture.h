// What the layout pictures show, worked out from the scan-code table: every physical key with, for each of
// the five layers, what it types there. Kept apart from the drawing so that a test can hold the picture
// against the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "keypath/key_map.h"

namespace kblayout {

// The layers in the order the pictures show them.
enum class Layer { Plain, Shift, Fn, FnLock, Ctrl };
inline constexpr int kLayerCount = 5;
inline constexpr std::array<Layer, kLayerCount> kLayers = {Layer::Plain, Layer::Shift, Layer::Fn,
                                                           Layer::FnLock, Layer::Ctrl};

std::uint32_t LayerCode(Layer layer);      // LAYER_PLAIN, LAYER_SHIFT, ...
const char* LayerName(Layer layer);        // "Plain", "Shift", "Fn", "Fn-lock", "Ctrl"
const char* LayerFileSuffix(Layer layer);  // "plain", "shift", "fn", "fnlock", "ctrl"

enum class LegendKind {
  Empty,       // the table gives the key no meaning in this layer
  Character,   // a character row: the character itself, control characters by name
  VirtualKey,  // a virtual-key row: the key (and its companion) by name
  AppKey,      // an application key, the same in every layer
  Modifier,    // Shift, Caps Lock, Fn or Ctrl: changes the layer of the next key
  Chord,       // the decoder acts on this key itself under one-shot Fn instead of typing the row
};

struct Legend {
  LegendKind kind = LegendKind::Empty;
  std::string text;                  // full name, UTF-8: "a", "€", "Backspace", "Ctrl+C", "App 1"
  std::string shortText;             // for the picture with all layers on one key: "Bksp", ...
  const KeyMapEntry* row = nullptr;  // the table's make row behind the legend; none when empty
};

struct DrawnKey {
  std::uint8_t make = 0;
  int row = 0;        // physical row, 0 at the top
  int xQuarters = 0;  // left edge, in quarters of a letter key
  int quarters = 0;   // width
  std::array<Legend, kLayerCount> legends;
};

// Every physical key, row by row, with its legends from g_KeyMap.
std::vector<DrawnKey> BuildLayoutPicture();

// Names by which the pictures show virtual keys and control characters; "VK 0x.." for a key without one.
std::string VirtualKeyName(std::uint32_t vk);

}  // namespace kblayout
