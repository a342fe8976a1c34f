// What the fuzz targets hold the shared key state to, whatever the bytes: the layer is one of the five layer
// codes and every flag is 0 or 1.
#pragma once

#include <cstdint>

#include "keypath/key_map.h"

inline bool IsLayer(std::uint32_t layer) {
  return layer == LAYER_PLAIN || layer == LAYER_SHIFT || layer == LAYER_FN || layer == LAYER_FNLOCK ||
         layer == LAYER_CTRL;
}

inline bool IsFlag(std::uint32_t value) {
  return value == 0 || value == 1;
}
