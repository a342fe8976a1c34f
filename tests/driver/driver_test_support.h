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

// Whether the driver's output and reader threads have ended, the port is closed and marked closed.
bool KeyboardReleased();

// The key-state invariants that hold whenever no thread is inside a locked section; empty when they hold.
std::string KeyStateProblems();

// The posted characters and injected keys of the trace between two virtual times, as "post"/"key" lines.
std::string TypingBetween(std::uint32_t fromMs, std::uint32_t toMs);

using sim_checks::ThreadsEndedWithoutTheLock;

using sim_checks::KeysLeftDown;

using sim_checks::UnbalancedKeys;

// The settings program as the driver meets it, played by the test: the life object taken before the flag is
// raised, the port opened (to read the keyboard) or not, and the keyboard handed back at its end by closing
// the port, lowering the flag and letting go of the life object. The test may also kill it instead.
inline constexpr std::uint32_t kNeverOpens = 0xFFFFFFFFu;
// With `types`, it also types every key it reads (an 'x' posted), so that keys typed while it has the
// keyboard are not counted as lost.
plat::Handle StartPlayedSettings(std::uint32_t opensPortAfterMs = kNeverOpens, bool types = false);
// Asks the played program to end the orderly way; it does so when the test next runs the simulation.
void EndPlayedSettings();
// The user's clicks on "Enable Keyboard ": clearing it closes the port and stores InitedFlag 0; ticking it
// stores 1 and opens the port, raising the flag again while a driver still holds it, for at most
// kPlayedOpenRetryMs. A second instance (the life object held by the first) raises the flag and ends.
enum class PlayedCommand { End, ClearBox, TickBox };
inline constexpr std::uint32_t kPlayedOpenRetryMs = 3000;
void TellPlayedSettings(PlayedCommand command);
// Opening the port or working through a click.
bool PlayedSettingsBusy();
// Its last attempt to open the port gave up.
bool PlayedSettingsOpenFailed();
// Whether the played program has the port open.
bool PlayedSettingsHoldsPort();

// The test thread itself takes the settings program's life object (and raises the flag), for tests that
// write the flag by hand; HandBackByTest lowers the flag and lets go of it.
plat::Handle TakeLifeByTest();
void HandBackByTest(plat::Handle life);

// The driver reads the keyboard: the port is open by the driver and its output and reader threads live.
bool DriverReads();

// A test name made of a table row's description.
std::string CaseName(const char* description);

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWorld(); }
  void TearDown() override { sim::Shutdown(); }
};
