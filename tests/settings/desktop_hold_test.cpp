// The desktop's holds on the settings program's reader: a locked screen, a session away from the console and
// sleep stop the reader (no key repeated on, the port let go of) while "Enable Keyboard " stays ticked,
// nothing is stored and the handover flag stays raised; the end of the last hold opens the port again within
// 2 s. A program that comes to its enable under a hold leaves the port alone until the hold ends.
#include <optional>
#include <vector>

#include "keypath/key_state.h"
#include "keypath/reader_thread.h"
#include "settings/prop_pge_config.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/desktop_events.h"

namespace {

constexpr const char16_t* kFlag = u"ZelqAppInited";
constexpr std::uint32_t kBackWithinMs = 2000;

using namespace desktop_events;

void Play(const DesktopEvent& e) {
  Send(e, sim::Now() + 1);
}

bool PortOpen() {
  return sim::PortIsOpen(kPort);
}

// Whether the port has been opened and set up since then.
bool PortSetUpSince(std::uint32_t atMs) {
  for (const sim::LineChange& change : sim::LineSettingsHistory(kPort)) {
    if (change.atMs >= atMs) {
      return true;
    }
  }
  return false;
}

// Starts the program on a device where a driver has watched the handover flag (its key exists), with the
// keyboard stored as given.
plat::Handle StartWithStored(std::optional<std::uint8_t> inited) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, kFlag, 0);
  StoreSettings({true, inited, {}, {}});
  return StartSettingsProgram();
}

// What the page shows and stores while the desktop holds it: the keyboard enabled, nothing read, the port
// free, nothing stored, the flag still raised, no word to the user, no try on the retry timer.
void ExpectHeld(std::optional<std::uint8_t> stored) {
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(g_hComPort, plat::kInvalidHandle);
  EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
  EXPECT_TRUE(IsEnabled(IDC_ENABLE_SOUND));
  EXPECT_TRUE(g_bKeyboardEnabled);
  EXPECT_EQ(StoredSetting(u"InitedFlag"), stored) << "a hold is no choice of the user's";
  EXPECT_EQ(StoredByte(kHandoverKey, kFlag), std::optional<std::uint8_t>(1))
      << "no driver takes the keyboard";
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPortRetryTimer));
  EXPECT_NE(SheetWindow(), plat::kNoWindow) << "the program still serves the keyboard";
}

// ----- Holds on a reader that runs -----

struct Step {
  DesktopEvent event;
  bool reads;  // whether the keyboard is read once the event has been handled
};

struct HoldCase {
  const char* what;
  std::vector<Step> steps;
};

const HoldCase kHoldCases[] = {
    {"screen locked and unlocked", {{kLock, false}, {kUnlock, true}}},
    {"asleep and woken", {{kSleep, false}, {kWake, true}}},
    {"asleep and woken by the user only", {{kSleep, false}, {kWakeByUser, true}}},
    {"woken twice", {{kSleep, false}, {kWake, true}, {kWakeByUser, true}}},
    {"a switch of user and back", {{kConsoleOff, false}, {kConsoleOn, true}}},
    {"used from another machine, then back at the console", {{kRemoteOn, false}, {kConsoleOn, true}}},
    {"woken into a locked screen", {{kLock, false}, {kSleep, false}, {kWake, false}, {kUnlock, true}}},
    {"switched away from a locked screen and back",
     {{kLock, false}, {kConsoleOff, false}, {kConsoleOn, false}, {kUnlock, true}}},
};

TEST_F(SettingsTest, EachHoldStopsTheReaderAndTheLastOnesEndReadsAgain) {
  for (const HoldCase& c : kHoldCases) {
    for (const std::optional<std::uint8_t> stored :
         {std::optional<std::uint8_t>(1), std::optional<std::uint8_t>()}) {
      for (const bool hidden : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.what << (stored ? ", stored on" : ", nothing stored")
                                        << (hidden ? ", hidden by OK" : ", sheet shown"));
        StartWorld(stored ? 1 : 2, 500);
        StartWithStored(stored);
        ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, 3000));
        if (hidden) {
          PressSheetButton(plat::ID_OK);
          sim::RunFor(100);
          ASSERT_FALSE(SheetShown());
        }
        // 'a' held and repeating when the first hold comes.
        const std::uint32_t holdAt = sim::Now() + 10;
        sim::FeedBytes(kPort, holdAt, {kMakeA});
        sim::RunUntil(holdAt + 600);
        ASSERT_GE(EffectsOf(sim::EffectKind::Post, holdAt).size(), 4u) << "the key repeats";

        for (const Step& step : c.steps) {
          const plat::Handle reader = g_hReaderThread;
          const plat::Handle output = g_hOutputThread;
          const std::uint32_t at = sim::Now();
          Play(step.event);
          if (step.reads) {
            EXPECT_TRUE(sim::RunUntilCondition(ReaderRunning, at + kBackWithinMs));
            EXPECT_TRUE(TypesOneA());
          } else {
            sim::RunFor(kBackWithinMs + 500);
            EXPECT_TRUE(ReaderStopped(reader, output));
            EXPECT_TRUE(EffectsOf(sim::EffectKind::Post, at + 2).empty()) << "nothing typed, nor repeated";
            EXPECT_EQ(UnbalancedKeys(), "");
            ExpectHeld(stored);
            // A key pressed while held is never typed later.
            sim::FeedBytes(kPort, sim::Now() + 10, {kMakeA});
            sim::FeedBytes(kPort, sim::Now() + 50, {kBreakA});
            sim::RunFor(100);
          }
          EXPECT_EQ(SheetShown(), !hidden);
        }
        EXPECT_TRUE(TypesOneA());
        EXPECT_EQ(StoredSetting(u"InitedFlag"), stored);
        EXPECT_EQ(SimErrors(), "");
      }
    }
  }
}

// ----- Enables under a hold -----

struct EnableCase {
  const char* what;
  // Brings the program to its enable while the desktop holds the keyboard; returns once the hold is on.
  void (*enableUnderAHold)();
  DesktopEvent end;
};

void StartedAwayFromTheConsole() {
  sim::SetSessionAtConsole(false);
  StartWithStored(1);
}

// An installer starting the program in a session whose screen is locked.
void StartedAtALockedScreen() {
  sim::SetSessionLocked(true);
  StartWithStored(1);
}

// Locked, then switched away from: both holds at the start, the return to the console ends one only.
void StartedAwayFromALockedScreen() {
  sim::SetSessionLocked(true);
  sim::SetSessionAtConsole(false);
  StartWithStored(1);
  ASSERT_TRUE(sim::RunUntilCondition([] { return SheetWindow() != plat::kNoWindow; }, 3000));
  Play(kConsoleOn);
  sim::RunFor(10);
}

// The page's start comes a second after the sheet: the lock comes in that second.
void LockedBeforeThePagesStart() {
  StartWithStored(1);
  ASSERT_TRUE(sim::RunUntilCondition([] { return SheetWindow() != plat::kNoWindow; }, 3000));
  Play(kLock);
  sim::RunFor(10);
  ASSERT_FALSE(PortOpen());
}

// The user ticks the box again while the screen is locked (a program that goes on at the locked screen).
void TickedWhileLocked() {
  StartWithStored(1);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, 3000));
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  sim::RunFor(100);
  ASSERT_FALSE(PortOpen());
  Play(kLock);
  sim::RunFor(100);
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
}

const EnableCase kEnableCases[] = {
    {"started away from the console", StartedAwayFromTheConsole, kConsoleOn},
    {"started at a locked screen", StartedAtALockedScreen, kUnlock},
    {"started away from a locked screen, back at the console", StartedAwayFromALockedScreen, kUnlock},
    {"locked before the page's start", LockedBeforeThePagesStart, kUnlock},
    {"ticked again while locked", TickedWhileLocked, kUnlock},
};

TEST_F(SettingsTest, AnEnableUnderAHoldLeavesThePortAloneUntilTheHoldEnds) {
  for (const EnableCase& c : kEnableCases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    c.enableUnderAHold();
    const std::uint32_t heldAt = sim::Now();
    EXPECT_FALSE(sim::RunUntilCondition(PortOpen, heldAt + 5000)) << "the port is left alone";
    EXPECT_FALSE(PortSetUpSince(heldAt));
    ExpectHeld(1);
    sim::FeedBytes(kPort, sim::Now() + 10, {kMakeA, kBreakA});
    sim::RunFor(100);
    EXPECT_TRUE(EffectsOf(sim::EffectKind::Post, heldAt).empty());

    // OK hides the program, which goes on waiting to serve the keyboard.
    PressSheetButton(plat::ID_OK);
    sim::RunFor(100);
    EXPECT_FALSE(SheetShown());
    EXPECT_NE(SheetWindow(), plat::kNoWindow);

    const std::uint32_t endAt = sim::Now();
    Play(c.end);
    EXPECT_TRUE(sim::RunUntilCondition(ReaderRunning, endAt + kBackWithinMs));
    EXPECT_TRUE(TypesOneA());
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));
    EXPECT_EQ(SimErrors(), "");
  }
}

// The user's click during a hold is the user's choice: stored, and the hold's end leaves the port alone.
TEST_F(SettingsTest, UntickedDuringAHoldStaysOffAfterIt) {
  StartWithStored(1);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, 3000));
  Play(kLock);
  sim::RunFor(100);
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  sim::RunFor(100);
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(0));
  Play(kUnlock);
  EXPECT_FALSE(sim::RunUntilCondition(PortOpen, sim::Now() + 5000));
  EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));
  EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPortRetryTimer));
  EXPECT_EQ(SimErrors(), "");
}

// ----- Holds on a port that is gone -----

// A hold that comes while the port is gone stops the tries: a port back under the hold is not opened. The
// wait after the hold starts afresh: a port still gone then is told a minute after the hold's end, not at
// once.
TEST_F(SettingsTest, AHoldOverALostPortStopsTheTriesAndTheWaitStartsAfreshAtItsEnd) {
  struct Case {
    const char* what;
    bool backDuringTheHold;
  };
  const Case cases[] = {{"back during the hold", true}, {"still gone at the hold's end", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartWithStored(1);
    ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, 3000));
    sim::PullSerialPort(kPort);
    sim::RunFor(1000);
    ASSERT_TRUE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPortRetryTimer));
    Play(kSleep);
    sim::RunFor(100);
    ExpectHeld(1);
    if (c.backDuringTheHold) {
      sim::PutBackSerialPort(kPort);
    }
    sim::RunFor(CPropPgeConfig::kPortLostTellMs + 5000);
    EXPECT_FALSE(PortOpen());
    ExpectHeld(1);

    const std::uint32_t wokenAt = sim::Now();
    Play(kWake);
    if (c.backDuringTheHold) {
      EXPECT_TRUE(sim::RunUntilCondition(ReaderRunning, wokenAt + kBackWithinMs));
      EXPECT_TRUE(TypesOneA());
    } else {
      sim::RunUntil(wokenAt + CPropPgeConfig::kPortLostTellMs - 1000);
      EXPECT_TRUE(sim::OpenMessageBoxes().empty());
      EXPECT_TRUE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPortRetryTimer));
      sim::RunUntil(wokenAt + CPropPgeConfig::kPortLostTellMs + 2000);
      ASSERT_EQ(sim::OpenMessageBoxes().size(), 1u);
      EXPECT_EQ(sim::OpenMessageBoxes()[0].text, u"Unable to open the port");
      sim::PutBackSerialPort(kPort);
      EXPECT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + kBackWithinMs));
    }
    EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));
    EXPECT_EQ(SimErrors(), "");
  }
}

// ----- The sheet's window -----

// The sheet hears the desktop's events only while it lives, and answers the power broadcast as a window
// that handles it.
TEST_F(SettingsTest, TheSheetWatchesTheDesktopWhileItLivesAndAnswersThePowerBroadcast) {
  const plat::Handle program = StartWithStored(1);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, 3000));
  const plat::Window sheet = SheetWindow();
  const std::vector<plat::Window> watchers = sim::DesktopEventWatchers();
  EXPECT_EQ(watchers, std::vector<plat::Window>{sheet});

  EXPECT_EQ(plat::SendMessage(sheet, plat::MSG_POWER, plat::POWER_SUSPEND, 0), 1);
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(plat::SendMessage(sheet, plat::MSG_POWER, plat::POWER_RESUME_AUTOMATIC, 0), 1);
  EXPECT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + kBackWithinMs));

  PressSheetButton(plat::ID_CANCEL);
  ASSERT_TRUE(sim::RunUntilCondition([program] { return sim::ProgramEnded(program); }, sim::Now() + 3000));
  EXPECT_TRUE(sim::DesktopEventWatchers().empty());
  EXPECT_EQ(SimErrors(), "");
}

}  // namespace
