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
  // A life object (plat::TakeLifeObject) rather than an event: its own names, and the thread that holds it.
  bool life = false;
  Thread* holder = nullptr;
};

// Sets an event record as plat::SetEvent does (for the registry's change notifications).
void SetEventRecord(EventRec* e);

struct EventState {
  std::vector<std::unique_ptr<EventRec>> all;
  std::map<std::string, std::uint64_t> watchWakeUps;  // by program name
};

}  // namespace sim::detail
