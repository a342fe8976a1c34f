// The layout pictures as SVG text: the whole keyboard with every layer in its colour, or one layer alone.
#pragma once

#include <string>
#include <vector>

#include "tools/layout/layout_picture.h"

namespace kblayout {

std::string AllLayersSvg(const std::vector<DrawnKey>& keys);
std::string OneLayerSvg(const std::vector<DrawnKey>& keys, Layer layer);

}  // namespace kblayout
