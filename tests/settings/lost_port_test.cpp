// The port pulled out and put back while the settings program reads it: the page stops the key path at
// once (a held key is not repeated on), keeps "Enable Keyboard " ticked, tries the port again twice a
// second without a word, and types again within 2 s of its return, with the sheet shown or hidden. A port
// gone for a minute is told once; a port that comes back refusing its set-up is waited for as a gone one;
// the user's click ends the wait.
#include <optional>

#include "keypath/key_state.h"
#include "portsetup/registry_keys.h"
#include "settings/prop_pge_config.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

using LostPortTest = SettingsTest;

// The program started with the keyboard stored on; returns once its reader runs.
void StartReading() {
  StoreSettings({true, 1, {}, {}});
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, 3000));
  sim::RunFor(20);
}

bool RetryTimerAtItsPace() {
  std::uint32_t period = 0;
  return sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPortRetryTimer, &period) &&
         period == CPropPgeConfig::kPortRetryPeriodMs;
}

TEST_F(LostPortTest, PulledAndPutBackTypesAgainShownOrHidden) {
  enum class Ok { Never, BeforeThePull, WhileGone };
  struct Case {
    const char* what;
    Ok ok;
    int refusals;  // set-ups the port refuses once back (an adapter still starting up)
  };
  const Case cases[] = {
      {"sheet shown", Ok::Never, 0},
      {"hidden by OK before the pull", Ok::BeforeThePull, 0},
      {"OK while the port is gone", Ok::WhileGone, 0},
      {"back, refusing its set-up for a while", Ok::Never, 4},
      {"hidden, back, refusing its set-up for a while", Ok::BeforeThePull, 4},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << c.what << ", seed " << seed);
      StartWorld(seed, 500);
      StartReading();
      if (c.ok == Ok::BeforeThePull) {
        PressSheetButton(plat::ID_OK);
        sim::RunFor(100);
        ASSERT_FALSE(SheetShown());
      }
      const plat::Handle reader = g_hReaderThread;
      const plat::Handle output = g_hOutputThread;

      // 'a' held and repeating when the port goes.
      const std::uint32_t holdAt = sim::Now() + 10;
      sim::FeedBytes(kPort, holdAt, {kMakeA});
      sim::RunUntil(holdAt + 600);
      ASSERT_GE(EffectsOf(sim::EffectKind::Post, holdAt).size(), 4u) << "the key repeats";
      const std::uint32_t pulledAt = sim::Now();
      sim::PullSerialPort(kPort);
      if (c.ok == Ok::WhileGone) {
        sim::RunFor(400);
        PressSheetButton(plat::ID_OK);
      }
      sim::RunFor(10000);

      // Noticed by the page's next poll: nothing typed after it, nothing left down.
      EXPECT_TRUE(EffectsOf(sim::EffectKind::Post, pulledAt + CPropPgeConfig::kPollPeriodMs + 10).empty());
      EXPECT_EQ(UnbalancedKeys(), "");
      EXPECT_TRUE(ReaderStopped(reader, output));
      EXPECT_FALSE(SheetShown() && c.ok != Ok::Never) << "OK hides the program that waits for its port";
      EXPECT_NE(SheetWindow(), plat::kNoWindow) << "the program still serves the keyboard";
      EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
      EXPECT_TRUE(g_bKeyboardEnabled);
      EXPECT_TRUE(RetryTimerAtItsPace());
      EXPECT_TRUE(sim::OpenMessageBoxes().empty()) << "a cable being put back is not told";
      EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));

      sim::FailSetLineSettings(kPort, c.refusals);
      sim::PutBackSerialPort(kPort);
      const std::uint32_t backAt = sim::Now();
      ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning,
                                         backAt + 2000 + c.refusals * CPropPgeConfig::kPortRetryPeriodMs));
      EXPECT_TRUE(sim::OpenMessageBoxes().empty()) << "nor a port that takes its set-up after a few tries";
      EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPortRetryTimer));
      EXPECT_TRUE(TypesOneA());
      EXPECT_EQ(SheetShown(), c.ok == Ok::Never);
      EXPECT_EQ(SimErrors(), "");
    }
  }
}

// Gone for a minute, or back and refusing its set-up for a minute: told once, with what stands in the way,
// while the tries go on; a port that can be had while the box is up types at once.
TEST_F(LostPortTest, GoneForAMinuteIsToldOnceAndStillTriedAgain) {
  struct Case {
    const char* what;
    bool backRefusing;
    const char16_t* told;
  };
  const Case cases[] = {
      {"gone", false, u"Unable to open the port"},
      {"back, refusing its line settings", true, u"Unable to configure the serial port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartReading();
    const std::uint32_t pulledAt = sim::Now();
    sim::PullSerialPort(kPort);
    if (c.backRefusing) {
      sim::RunFor(1000);
      sim::FailSetLineSettings(kPort, 1000000);
      sim::PutBackSerialPort(kPort);
    }
    sim::RunUntil(pulledAt + 59000);
    EXPECT_TRUE(sim::OpenMessageBoxes().empty());
    EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
    sim::RunUntil(pulledAt + 62000);
    ASSERT_EQ(sim::OpenMessageBoxes().size(), 1u);
    EXPECT_EQ(sim::OpenMessageBoxes()[0].text, c.told);
    EXPECT_EQ(sim::OpenMessageBoxes()[0].caption, u"Error");
    sim::RunUntil(pulledAt + 180000);
    EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), 1u) << "told once";
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));

    if (c.backRefusing) {
      sim::StopFailingSetUp(kPort);
    } else {
      sim::PutBackSerialPort(kPort);
    }
    ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 2000)) << "the box holds up no try";
    EXPECT_TRUE(TypesOneA());
    EXPECT_TRUE(sim::DismissMessageBox());
    sim::RunFor(100);
    EXPECT_TRUE(ReaderRunning());
    EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
    EXPECT_TRUE(TypesOneA());
    EXPECT_EQ(SimErrors(), "");
  }
}

// What ends the wait other than the port's return: the user's click stores the keyboard off, and the port
// is left alone when it returns.
TEST_F(LostPortTest, TheUsersClickEndsTheWait) {
  StartReading();
  sim::PullSerialPort(kPort);
  sim::RunFor(2000);
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  sim::RunFor(100);
  sim::PutBackSerialPort(kPort);
  sim::RunFor(3000);

  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_FALSE(g_bKeyboardEnabled);
  EXPECT_TRUE(EffectsOf(sim::EffectKind::MessageBox).empty());
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(0));
  EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));
  EXPECT_FALSE(IsEnabled(IDC_ENABLE_SOUND));
  EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPortRetryTimer));
  EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPollTimer));

  // OK now ends the program, which hands the keyboard back.
  PressSheetButton(plat::ID_OK);
  ASSERT_TRUE(sim::RunUntilCondition([] { return SheetWindow() == plat::kNoWindow; }, sim::Now() + 1000));
  EXPECT_EQ(SimErrors(), "");
}

}  // namespace
