// Named events of the simulated handheld.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/sim/world.h"

namespace sim::detail {

struct EventRec {
  std::u16string name;
  bool manualReset = false;
  bool set = false;
  int handles = 0;
  std::uint64_t sets = 0;  // every SetEvent, for tests that count wake-ups
};

struct EventState {
  std::vector<std::unique_ptr<EventRec>> all;
};

}  // namespace sim::detail
