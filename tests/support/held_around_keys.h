// Keys whose typing holds another key down around them: the cases in which an output thread ended between
// a press and its release would leave a modifier held in the system.
#pragma once

#include <cstdint>
#include <vector>

namespace sim_checks {

struct HeldAroundCase {
  const char* what;
  std::vector<std::uint8_t> modifierBytes;  // make and break of the one-shot modifier, before the key
  std::uint8_t make;
  std::uint8_t heldVk;  // the key that the typing holds down around the other
};

inline const HeldAroundCase kHeldAroundKeys[] = {
    {"'!' with Shift around it (Fn, then the key of '!')", {0x73, 0xF3}, 0x30, 0x10},
    {"Ctrl+C (Ctrl, then C)", {0x1D, 0x9D}, 0x2E, 0xA2},
};

}  // namespace sim_checks
