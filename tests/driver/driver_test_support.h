// A fresh simulated handheld for each driver test, with the driver's process-wide variables back at their
// start values, and small helpers to run the driver as a program and look at it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_checks.h"

inline constexpr const char16_t* kPort = u"COM1:";
inline constexpr const char16_t* kSettingsKey = u"Software\\KBAppFlag";
inline constexpr const char16_t* kHandoverKey = u"Software\\ZelqAppFlag";
inline constexpr const char16_t* kHandoverFlag = u"ZelqAppInited";

// Every g_ variable of the driver and of the key path it runs back to its value at process start.
void ResetDriverProcessState();

// Resets the world with that seed: the driver's resources registered, "COM1:" present (unless told not),
// the process state reset.
void StartWorld(std::uint64_t seed = 1, std::uint32_t switchPerMille = 200, bool withPort = true);

// Starts the driver program on the simulated handheld.
plat::Handle StartDriver();

// The driver's hidden window (class "TOLVEK", title "Tolvek"), kNoWindow when there is none.
plat::Window DriverWindow();

// Whether every worker of the driver has ended, the port is closed and marked closed.
bool KeyboardReleased();

// The key-state invariants that hold whenever no thread is inside a locked section; empty when they hold.
std::string KeyStateProblems();

// The posted characters and injected keys of the trace between two virtual times, as "post"/"key" lines.
std::string TypingBetween(std::uint32_t fromMs, std::uint32_t toMs);

using sim_checks::ThreadsEndedWithoutTheLock;

using sim_checks::KeysLeftDown;

using sim_checks::UnbalancedKeys;

// A test name made of a table row's description.
std::string CaseName(const char* description);

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWorld(); }
  void TearDown() override { sim::Shutdown(); }
};
