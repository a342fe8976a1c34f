// Reading resource scripts (.rc text) into resource sets.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/windowing.h"

namespace sim::detail {

// Problems are described with their line numbers; what could be read is kept.
ResourceSet ReadResourceScript(const std::string& text, std::vector<std::string>* problems);

}  // namespace sim::detail
