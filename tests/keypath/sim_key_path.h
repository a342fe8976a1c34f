// A small fixture for running the key path on the simulated handheld: a fresh world and fresh key state for
// every test, the effects as short lines, and helpers that start the threads as the programs do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "keypath/key_state.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_checks.h"

namespace keypath_test {

// One effect as a line without its time: "key 10 down", "post 41 80 1 61", "mouse 8000 0 0", "pulse",
// "sound 0", "idle", "panel 0". Posted messages always go to the system's choice of window and carry their
// key-state word in the buffer too; a line says so when one of them does not hold.
std::string Describe(const sim::Effect& effect);

// The effects recorded since index `from`, optionally each preceded by its virtual time.
std::vector<std::string> EffectLines(std::size_t from = 0, bool withTime = false);

// Lines of a "; "-separated expectation.
std::vector<std::string> Lines(const std::string& joined);

using sim_checks::UnbalancedKeys;

class SimKeyPath : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens "COM1:" and starts the output and reader threads at the current virtual time. Without the reader,
  // the backlight event is created here, as the reader would.
  void StartKeyPath(std::uint32_t interval = 150, std::uint32_t delay = 250, std::uint32_t sound = 0,
                    bool startReader = true);
  // Ends both threads holding the lock, as the programs do.
  void StopKeyPath();

  void Feed(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes);

  // Runs `fn` on the test thread with the key-state lock held.
  template <typename Fn>
  void Locked(Fn fn) {
    plat::EnterLock(&g_csKeyState);
    fn();
    plat::LeaveLock(&g_csKeyState);
  }

  bool started_ = false;
};

}  // namespace keypath_test
