// The simulated registry: two roots, keys by path (without case), typed values.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/sim/world.h"

namespace sim::detail {

struct RegValueRec {
  std::u16string name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

struct RegKeyRec {
  std::u16string path;
  std::map<std::u16string, RegValueRec> values;  // by folded name
};

struct OpenRegKey {
  plat::RegRoot root;
  std::u16string folded;
};

struct EventRec;

// An armed one-shot change notification (plat::ArmRegKeyChange).
struct KeyWatch {
  int root = 0;
  std::u16string folded;
  EventRec* event = nullptr;
};

struct RegistryState {
  std::vector<KeyWatch> watches;
  std::map<std::u16string, RegKeyRec> keys[2];  // by folded path, per root
  std::map<plat::RegKey, OpenRegKey> open;
  plat::RegKey nextKey = 0x100;
  int failArms = 0;  // sim::FailRegKeyChangeArms
};

// Sets and forgets the notifications armed on that key (or on a key under it that was deleted with it).
void NotifyKeyChanged(plat::RegRoot root, const std::u16string& folded);

}  // namespace sim::detail
