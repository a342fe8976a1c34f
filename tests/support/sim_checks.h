// Checks over the simulated handheld's records that the key path, driver and settings tests share: keys that
// an ended thread left held, and threads ended by someone who did not hold the key-state lock.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim_checks {

// Every key the trace pressed and never released, and every key released more than once while up; empty
// when the keys balance.
std::string UnbalancedKeys();

// The virtual keys that the trace leaves down, separated by blanks; empty when none.
std::string KeysLeftDown();

// The threads of `threads` that were ended from outside by a thread that held no lock; empty when none.
std::string ThreadsEndedWithoutTheLock(const std::vector<plat::Handle>& threads);

}  // namespace sim_checks
