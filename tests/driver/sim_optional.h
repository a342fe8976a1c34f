// Simulator controls that the driver tests need and that the simulator is still growing. Declared weak, so
// that a test needing one skips (and says why) while the simulator does not offer it yet.
#pragma once

#include <vector>

#include "platform/sim/sim.h"

namespace sim {
[[gnu::weak]] void FailCreateWindow(int count);
[[gnu::weak]] void FailCreateThread(int count);
[[gnu::weak]] std::uint32_t ShellDialogFlags(plat::Window dialog);
[[gnu::weak]] std::vector<ThreadEndFromOutside> ThreadEndsFromOutside();
}  // namespace sim

#define SKIP_UNLESS_SIM_OFFERS(control) \
  if (&(control) == nullptr) GTEST_SKIP() << #control " is not offered by the simulator yet"

// Every end of one of the given threads from outside happened while the ending thread held a lock; empty
// when so (or when the simulator cannot tell yet).
std::string ThreadsEndedWithoutTheLock(const std::vector<plat::Handle>& threads);
