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

struct RegistryState {
  std::map<std::u16string, RegKeyRec> keys[2];  // by folded path, per root
  std::map<plat::RegKey, OpenRegKey> open;
  plat::RegKey nextKey = 0x100;
};

}  // namespace sim::detail
