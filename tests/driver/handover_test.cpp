// The driver's side of the handover: the flag lowered at start, the keyboard released within two poll
// periods of the flag being raised while the user types, and the released state that follows.
#include <functional>

#include "driver/driver_window.h"
#include "driver/handover_watch.h"
#include "keypath/key_state.h"
#include "portsetup/com_port.h"
#include "portsetup/registry_keys.h"
#include "tests/driver/driver_test_support.h"

namespace {

constexpr std::uint8_t kMakeA = 0x1E;
constexpr std::uint8_t kBreakA = 0x9E;
constexpr std::uint8_t kMakeS = 0x1F;
constexpr std::uint32_t kReleaseWithinMs = 50;
constexpr std::uint32_t kTakeBackWithinMs = 200;

// The workers of the driver have ended and it holds no port (another program may).
bool KeyboardReleasedByWorkers() {
  return sim::SerialPortHolder(kPort) != "Tolvek" && g_hComPort == plat::kInvalidHandle &&
         sim::ThreadEnded(g_hOutputThread) && sim::ThreadEnded(g_hReaderThread);
}

sim::RegValue HandoverFlag() {
  return sim::RegGetValue(plat::RegRoot::CurrentUser, kHandoverKey, kHandoverFlag);
}

void RaiseFlag(std::uint8_t value = 1) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, kHandoverFlag, value);
}

void ExpectFlag(std::uint8_t value) {
  const sim::RegValue flag = HandoverFlag();
  ASSERT_TRUE(flag.exists);
  EXPECT_EQ(flag.type, plat::REG_TYPE_BINARY);
  EXPECT_EQ(flag.data, std::vector<std::uint8_t>{value});
}

// The driver started; at 300 ms a settings program starts, in which the user clears "Enable Keyboard ", and
// at 1000 ms it ends.
void SwitchTheKeyboardOffInASettingsProgram() {
  StartDriver();
  sim::RunUntil(300);
  StartPlayedSettings();
  sim::RunUntil(1000);
  sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag", 0);
  EndPlayedSettings();
}

// Typing that keeps the key path busy across the raise: a held key repeating, then more keys.
void FeedTyping() {
  sim::FeedBytes(kPort, 200, {kMakeA});
  sim::FeedBytes(kPort, 1300, {kBreakA});
  sim::FeedBytes(kPort, 1320, {kMakeS});
  for (std::uint32_t t = 1400; t < 4000; t += 37) {
    sim::FeedBytes(kPort, t, {static_cast<std::uint8_t>(t % 2 == 0 ? kMakeA : kBreakA)});
  }
}

class HandoverTest : public DriverTest, public ::testing::WithParamInterface<std::uint32_t> {};

// The watcher wakes at the change of the flag: the release follows the raise at once, however the raise
// falls against the typing, and the settings program finds the port free.
TEST_P(HandoverTest, ReleasesTheKeyboardAtTheRaiseAndStaysReleasedWhileTheSettingsProgramRuns) {
  const std::uint32_t raiseAt = GetParam();
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  const plat::Handle driver = StartDriver();
  sim::RunFor(50);
  ASSERT_NE(DriverWindow(), plat::kNoWindow);
  ExpectFlag(0);
  FeedTyping();

  sim::RunUntil(raiseAt);
  const plat::Handle settings = StartPlayedSettings(/*opensPortAfterMs=*/20);
  ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleasedByWorkers, raiseAt + 2000));
  const std::uint32_t releasedAt = sim::Now();
  EXPECT_LE(releasedAt - raiseAt, kReleaseWithinMs);
  sim::RunFor(50);
  EXPECT_TRUE(PlayedSettingsHoldsPort()) << "the settings program opened the port after the release";

  // The output thread ends by itself once it has typed what was owed (0), or is ended from outside (1).
  std::uint32_t code = 0;
  ASSERT_TRUE(sim::ThreadExitCode(g_hOutputThread, &code));
  EXPECT_TRUE(code == 0u || code == 1u) << code;
  const std::uint32_t outputCode = code;
  EXPECT_FALSE(sim::ThreadEnded(g_hWatchThread)) << "the watcher watches on, for the way back";
  // Closing the port may let the reader see its wait fail and end by itself first.
  ASSERT_TRUE(sim::ThreadExitCode(g_hReaderThread, &code));
  EXPECT_TRUE(code == 2u || code == 0u) << code;
  EXPECT_EQ(KeyStateProblems(), "");
  EXPECT_EQ(ThreadsEndedWithoutTheLock({g_hOutputThread, g_hReaderThread}), "");
  EXPECT_EQ(KeysLeftDown(), "");
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());

  // Released: the process and its window stay, nothing more is typed, the flag stays raised.
  sim::RunUntil(4500);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_NE(DriverWindow(), plat::kNoWindow);
  EXPECT_EQ(TypingBetween(releasedAt + 1, sim::Now()), "");
  ExpectFlag(1);

  // The reconfigure message now meets a closed port.
  plat::PostMessage(DriverWindow(), WM_RECONFIGURE, 0, 0);
  sim::RunFor(50);
  const std::vector<sim::MessageBoxInfo> open = sim::OpenMessageBoxes();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].text, u"Unable to configure the serial port");
  EXPECT_EQ(open[0].caption, u"Error");
  EXPECT_EQ(open[0].owner, plat::kNoWindow);
  ASSERT_TRUE(sim::DismissMessageBox());
  sim::RunFor(50);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty()) << "the sequence ends at the first failure";

  // A new start finds the released driver's window and ends; the settings program keeps the keyboard.
  const plat::Handle second = StartDriver();
  sim::RunFor(50);
  EXPECT_TRUE(sim::ProgramEnded(second));
  EXPECT_EQ(sim::ProgramExitCode(second), 0);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_TRUE(PlayedSettingsHoldsPort());

  // The destroy message still ends it; ending threads that have ended does nothing.
  plat::SendMessage(DriverWindow(), plat::MSG_DESTROY, 0, 0);
  sim::RunFor(50);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  ASSERT_TRUE(sim::ThreadExitCode(g_hOutputThread, &code));
  EXPECT_EQ(code, outputCode) << "an ended thread keeps its exit code";
  ExpectFlag(1);
  sim::KillProgram(settings);
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

// Raised at the start of the typing, while a key repeats, and around later keys.
INSTANTIATE_TEST_SUITE_P(RaisedAt, HandoverTest,
                         ::testing::Values(201u, 551u, 800u, 1000u, 1099u, 1300u, 1321u, 1649u));

// Every way the settings program lets go of the keyboard gives it back to the driver, which reads and types
// again at once; the flag ends lowered.
struct LetGoCase {
  const char* name;
  std::function<void(plat::Handle settings)> letGo;
};

const LetGoCase kLetGoCases[] = {
    {"orderly end: port closed, flag lowered, life object freed", [](plat::Handle) { EndPlayedSettings(); }},
    {"killed while it reads, the flag left raised",
     [](plat::Handle settings) { sim::KillProgram(settings); }},
};

class TakeBackTest : public DriverTest, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(TakeBackTest, TheDriverReadsAgainWithinTheTarget) {
  StartDriver();
  sim::RunUntil(300);
  const plat::Handle settings = StartPlayedSettings(/*opensPortAfterMs=*/100);
  sim::RunUntil(1500);
  ASSERT_TRUE(PlayedSettingsHoldsPort());
  ASSERT_TRUE(KeyboardReleasedByWorkers());

  GetParam().letGo(settings);
  const std::uint32_t letGoAt = sim::Now();
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, letGoAt + 1000));
  EXPECT_LE(sim::Now() - letGoAt, kTakeBackWithinMs);
  sim::RunFor(10);
  ExpectFlag(0);

  // Taken back as at a start: the line settings again, RTS pulsed, and the next key is typed.
  const std::vector<sim::LineChange> lines = sim::LineSettingsHistory(kPort);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back().settings.flags & plat::LINE_RTS_CONTROL_MASK, 0x1000u);
  EXPECT_EQ(lines[lines.size() - 2].settings.flags & plat::LINE_RTS_CONTROL_MASK, 0u) << "RTS dropped first";
  EXPECT_GE(lines[lines.size() - 2].atMs, letGoAt);
  sim::FeedBytes(kPort, sim::Now() + 20, {kMakeS});
  sim::FeedBytes(kPort, sim::Now() + 60, {0x9F});
  sim::RunFor(200);
  const std::string typed = TypingBetween(letGoAt, sim::Now());
  EXPECT_NE(typed.find("post 53 80 1 73"), std::string::npos) << typed;
  EXPECT_EQ(KeyStateProblems(), "");
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

INSTANTIATE_TEST_SUITE_P(WaysToLetGo, TakeBackTest, ::testing::ValuesIn(kLetGoCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// Clearing "Enable Keyboard " is the user's choice to leave the port free: after the settings program the
// driver stays released; after the user enables the keyboard again in a later run, it takes it back.
TEST_F(DriverTest, KeyboardSwitchedOffInTheSettingsStaysFreeAfterTheSettingsProgram) {
  SwitchTheKeyboardOffInASettingsProgram();
  sim::RunUntil(3000);
  EXPECT_TRUE(KeyboardReleasedByWorkers());
  EXPECT_FALSE(sim::PortIsOpen(kPort)) << "nobody holds the port";

  // The next run of the settings program: the user ticks the box again.
  StartPlayedSettings();
  sim::RunUntil(3500);
  sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag", 1);
  sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"RegREPReat", 200);
  EndPlayedSettings();
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 3500 + kTakeBackWithinMs));
  EXPECT_EQ(g_nRepeatInterval, 300u) << "the settings are read afresh at the take-back";
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

// A settings program killed with the keyboard switched off leaves the flag raised, and the next one raises
// it again: a value written unchanged may wake nobody, so the driver lowers the left-over flag, and the
// next program's raise wakes it. That program, once it has the keyboard and is killed too, gives it back.
TEST_F(DriverTest, AfterASettingsProgramKilledWithTheKeyboardOffTheNextOneIsWatchedToo) {
  StartDriver();
  sim::RunUntil(300);
  sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag", 0);
  const plat::Handle first = StartPlayedSettings();
  sim::RunUntil(1000);
  ASSERT_FALSE(DriverReads());
  sim::KillProgram(first);
  sim::RunUntil(2000);
  EXPECT_FALSE(DriverReads()) << "the keyboard stays off, as the user chose";
  ExpectFlag(0);

  const plat::Handle next = StartPlayedSettings();
  sim::RunUntil(2500);
  TellPlayedSettings(PlayedCommand::TickBox);
  sim::RunUntil(3500);
  ASSERT_TRUE(PlayedSettingsHoldsPort());
  sim::KillProgram(next);
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 3500 + kTakeBackWithinMs));
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

// A driver started while a settings program starts up (its flag raised, its port not yet opened) neither
// lowers the flag nor keeps the port, and takes the keyboard once that program ends.
TEST_F(DriverTest, StartDuringASettingsStartUpLeavesTheKeyboardToIt) {
  const plat::Handle settings = StartPlayedSettings(/*opensPortAfterMs=*/1000);
  sim::RunUntil(10);
  StartDriver();
  sim::RunUntil(1500);
  ExpectFlag(1);
  EXPECT_TRUE(PlayedSettingsHoldsPort());
  EXPECT_FALSE(sim::ThreadEnded(g_hWatchThread));
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());

  sim::KillProgram(settings);
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 1500 + kTakeBackWithinMs));
  sim::RunFor(10);
  ExpectFlag(0);
}

// A driver that could not take the keyboard back (another program held the port) is asked again by a
// wake-up start, which then ends as the second instance.
TEST_F(DriverTest, AWakeUpStartMakesAReleasedDriverTakeTheKeyboardBack) {
  SwitchTheKeyboardOffInASettingsProgram();
  sim::RunUntil(2000);
  ASSERT_TRUE(KeyboardReleasedByWorkers());
  // Enabled again without a settings program, for example by a restored backup.
  sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag", 1);
  sim::RunUntil(3000);
  EXPECT_FALSE(DriverReads()) << "nothing asked the driver yet";

  const plat::Handle second = StartDriver();
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 3000 + kTakeBackWithinMs));
  sim::RunFor(50);
  EXPECT_TRUE(sim::ProgramEnded(second));
  EXPECT_EQ(sim::ProgramExitCode(second), 0);
}

// The port goes away under the reader (an adapter pulled out) while a key repeats: the driver lifts what it
// holds, types nothing more, tries the port again at most twice a second without showing anything, and when
// the port is back it configures it, pulses RTS and types again within 2 s.
TEST_F(DriverTest, APortThatGoesAwayIsWaitedForAndReadAgainWhenItReturns) {
  StartDriver();
  sim::FeedBytes(kPort, 300, {0x39});  // Space, a key action typed as key events, held and repeating
  sim::RunUntil(700);
  ASSERT_NE(TypingBetween(300, 700), "");
  sim::PullSerialPort(kPort);
  sim::RunFor(5);
  EXPECT_FALSE(DriverReads());
  EXPECT_EQ(KeysLeftDown(), "");
  const std::uint64_t wakeUpsBefore = sim::WatchWakeUps("Tolvek");
  sim::RunUntil(10700);
  EXPECT_LE(sim::WatchWakeUps("Tolvek") - wakeUpsBefore, 2u * 10u + 1u) << "at most two tries a second";
  EXPECT_EQ(TypingBetween(705, sim::Now()), "") << "nothing typed while the port is gone";

  sim::PutBackSerialPort(kPort);
  const std::uint32_t backAt = sim::Now();
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, backAt + 2000));
  const std::vector<sim::LineChange> lines = sim::LineSettingsHistory(kPort);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_GE(lines[lines.size() - 2].atMs, backAt);
  EXPECT_EQ(lines[lines.size() - 2].settings.flags & plat::LINE_RTS_CONTROL_MASK, 0u) << "RTS pulsed";
  sim::FeedBytes(kPort, sim::Now() + 20, {kMakeS});
  sim::RunFor(100);
  const std::string typed = TypingBetween(backAt, sim::Now());
  EXPECT_NE(typed.find("post 53 80 1 73"), std::string::npos) << typed;
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_EQ(KeyStateProblems(), "");
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

// A port that stays gone is told once, after a minute, as "Unable to open the port"; the driver goes on
// trying, and a port that returns while the box is still up is read again at once.
TEST_F(DriverTest, APortGoneForAMinuteIsToldOnceAndStillTakenBackWhenItReturns) {
  StartDriver();
  sim::RunUntil(500);
  sim::PullSerialPort(kPort);
  sim::RunUntil(500 + 59000);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty()) << "a cable being put back is not told";
  sim::RunUntil(500 + 62000);
  std::vector<sim::MessageBoxInfo> boxes = sim::OpenMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Unable to open the port");
  EXPECT_EQ(boxes[0].caption, u"Error");
  sim::RunUntil(500 + 180000);
  EXPECT_EQ(sim::OpenMessageBoxes().size(), 1u) << "told once";

  sim::PutBackSerialPort(kPort);
  const std::uint32_t backAt = sim::Now();
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, backAt + 2000)) << "the box does not hold up the tries";
  sim::FeedBytes(kPort, sim::Now() + 20, {kMakeS});
  sim::RunFor(100);
  EXPECT_NE(TypingBetween(backAt, sim::Now()).find("post 53 80 1 73"), std::string::npos);
  EXPECT_TRUE(sim::DismissMessageBox());
  sim::RunFor(100);
  EXPECT_TRUE(DriverReads());
  EXPECT_EQ(KeyStateProblems(), "");
}

// Idle, the watcher sleeps without a time-out: a minute without changes wakes it not once.
TEST_F(DriverTest, TheIdleWatcherDoesNotWakeUp) {
  StartDriver();
  sim::RunUntil(1000);
  const std::uint64_t before = sim::WatchWakeUps("Tolvek");
  sim::RunUntil(61000);
  EXPECT_LE(sim::WatchWakeUps("Tolvek") - before, 0u);
  EXPECT_TRUE(DriverReads());
}

// A flag left raised by a settings program that is gone (killed before this start, or of an earlier run)
// is lowered and releases nothing, at the start and whenever it is raised again without a live program.
TEST_F(DriverTest, FlagRaisedWithoutALiveSettingsProgramIsLowered) {
  RaiseFlag();
  StartDriver();
  sim::RunFor(50);
  ExpectFlag(0);
  sim::RunUntil(1000);
  RaiseFlag();
  sim::RunUntil(3000);
  ExpectFlag(0);
  EXPECT_TRUE(DriverReads());
  EXPECT_FALSE(sim::ThreadEnded(g_hWatchThread));
}

struct FlagCase {
  const char* name;
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  bool releases;
};

const FlagCase kFlagCases[] = {
    {"one byte 1", plat::REG_TYPE_BINARY, {1}, true},
    {"one byte 2", plat::REG_TYPE_BINARY, {2}, true},
    {"one byte 0", plat::REG_TYPE_BINARY, {0}, false},
    {"four bytes reads as 0", plat::REG_TYPE_DWORD, {1, 0, 0, 0}, false},
    {"two bytes reads as 0", plat::REG_TYPE_BINARY, {1, 1}, false},
    {"empty reads as 0", plat::REG_TYPE_BINARY, {}, false},
};

class FlagValueTest : public DriverTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagValueTest, OnlyAOneByteNonZeroFlagReleases) {
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  StartDriver();
  sim::RunUntil(700);
  ASSERT_TRUE(sim::PortIsOpen(kPort));
  // A settings program is alive: only the flag's value decides.
  const plat::Handle life = plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, 0);
  sim::RegSetValue(plat::RegRoot::CurrentUser, kHandoverKey, kHandoverFlag, GetParam().type, GetParam().data);
  sim::RunUntil(3000);
  EXPECT_EQ(KeyboardReleased(), GetParam().releases);
  EXPECT_EQ(sim::PortIsOpen(kPort), !GetParam().releases);
  EXPECT_TRUE(sim::Errors().empty());
  plat::ReleaseLifeObject(life);
}

INSTANTIATE_TEST_SUITE_P(StoredFlags, FlagValueTest, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace

namespace {

// The handover ends the output thread from outside, and the output thread injects a virtual-key action's
// down and up outside the lock: an end at the instant of its typing can fall between the two, and the
// system would then hold Space down with nobody to lift it. Here the watcher's release (at the raise) meets
// the first typing of a Space made just before; the release lifts what the output thread left down.
TEST(HandoverMidKey, EndingTheOutputThreadLeavesNoKeyHeld) {
  int runs = 0;
  std::string held;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    for (std::uint32_t makeAt = 996; makeAt <= 1000; ++makeAt) {
      StartWorld(seed, 700);
      sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
      StartDriver();
      sim::FeedBytes(kPort, makeAt, {0x39});
      sim::RunUntil(1000);
      TakeLifeByTest();
      ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleased, 2500));
      sim::RunUntil(2600);
      ++runs;
      if (!KeysLeftDown().empty()) {
        held += "seed " + std::to_string(seed) + " make at " + std::to_string(makeAt) + ": " +
                KeysLeftDown() + "; ";
      }
    }
  }
  sim::Shutdown();
  EXPECT_EQ(held, "") << "in " << runs << " runs";
}

}  // namespace
