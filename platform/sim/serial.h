// Serial port devices of the simulated handheld.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/world.h"

namespace sim::detail {

struct PortRec {
  std::u16string name;
  plat::Handle open = 0;  // the handle of the one open instance, 0 while closed
  plat::LineSettings settings{};
  plat::CommTimeouts timeouts{};
  std::uint32_t mask = 0;
  std::uint32_t pending = 0;  // events of the mask that happened since the last wait took them
  std::uint64_t maskChanges = 0;
  std::deque<std::uint8_t> received;
  std::deque<std::uint32_t> receivedAt;  // when each byte of `received` arrived
  int failLineSettings = 0;
  int failTimeouts = 0;
  bool pulled = false;  // the device is gone (sim::PullSerialPort): it cannot be opened
  std::vector<LineChange> history;
  std::vector<Arrival> arrivals;
  std::vector<PortRead> reads;
};

struct SerialState {
  std::vector<std::unique_ptr<PortRec>> ports;
};

}  // namespace sim::detail
