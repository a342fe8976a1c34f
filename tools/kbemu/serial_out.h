// Writing the timeline to a pseudo-terminal or serial adapter at the right moments.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/kbemu/plan.h"
#include "tools/kbemu/timeline.h"

namespace kbemu {

// Refuses the machine's own serial ports and consoles: any path that names /dev/ttyS*, before or after
// following links, and any character device of the console and serial-port families.
Error CheckDevicePath(const std::string& path);

// Opens the device (raw, 4800 baud when it is a terminal) and writes each byte at its time, counted
// from the call. With log set, prints "sent <hh> <unix-us>" to out after each write.
Error SendTimeline(const std::string& path, const std::vector<TimedByte>& bytes, bool log, std::FILE* out);

}  // namespace kbemu
