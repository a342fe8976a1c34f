// Removal with the real driver: Uninstall_Init ends it whether it serves the keyboard or has handed it over.
#include "driver/handover_watch.h"
#include "keypath/key_state.h"
#include "tests/driver/driver_test_support.h"
#include "tests/setuphooks/kellin_loader.h"

namespace {

class KellinWithDriverTest : public DriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KellinWithDriverTest, UninstallInitEndsTheDriver) {
  const bool handedOver = GetParam();
  std::string error;
  const KellinExports& hooks = LoadKellin(&error);
  ASSERT_EQ(error, "");

  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  const plat::Handle driver = StartDriver();
  sim::FeedBytes(kPort, 100, {0x1E});  // a key held down, repeating
  sim::RunUntil(600);
  ASSERT_NE(DriverWindow(), plat::kNoWindow);
  ASSERT_FALSE(sim::ProgramEnded(driver));
  ASSERT_TRUE(sim::PortIsOpen(kPort));
  if (handedOver) {
    TakeLifeByTest();
    ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleased, 2000));
  }

  // The send returns once the driver has handled the message.
  EXPECT_EQ(hooks.uninstallInit(plat::kNoWindow, u"\\Program Files\\Nimbra"), 0);
  EXPECT_TRUE(sim::ThreadEnded(g_hOutputThread));
  EXPECT_TRUE(sim::ThreadEnded(g_hReaderThread));
  EXPECT_TRUE(sim::ThreadEnded(g_hWatchThread));
  sim::RunFor(50);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_EQ(KeyStateProblems(), "");
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

INSTANTIATE_TEST_SUITE_P(States, KellinWithDriverTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Released" : "Running"; });

}  // namespace
