// Device services of the simulated handheld: the OEM text, loadable libraries, files and start-at-event
// registrations.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/sim/world.h"

namespace sim::detail {

struct LibraryRec {
  std::u16string fileName;
  std::vector<std::pair<std::string, plat::LibraryProc>> exports;
  int loaded = 0;
  int totalLoads = 0;
};

struct DeviceState {
  std::u16string oemInfo = u"Simulated Handheld";
  bool oemInfoFails = false;
  std::vector<std::unique_ptr<LibraryRec>> libraries;
  std::vector<std::u16string> files;
  std::vector<AppAtEvent> appAtEvent;
};

}  // namespace sim::detail
