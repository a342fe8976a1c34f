// The driver's side of the handover: the flag lowered at start, the keyboard released within two poll
// periods of the flag being raised while the user types, and the released state that follows.
#include "driver/driver_window.h"
#include "driver/handover_watch.h"
#include "keypath/key_state.h"
#include "portsetup/com_port.h"
#include "tests/driver/driver_test_support.h"

namespace {

constexpr std::uint8_t kMakeA = 0x1E;
constexpr std::uint8_t kBreakA = 0x9E;
constexpr std::uint8_t kMakeS = 0x1F;
constexpr std::uint32_t kPollPeriodMs = 550;
constexpr std::uint32_t kTwoPollPeriodsMs = 2 * kPollPeriodMs;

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

// The settings program, started first on this device, left the key without a value.
TEST_P(HandoverTest, ReleasesTheKeyboardWithinTwoPollPeriodsAndStaysReleased) {
  const std::uint32_t raiseAt = GetParam();
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  const plat::Handle driver = StartDriver();
  sim::RunFor(50);
  ASSERT_NE(DriverWindow(), plat::kNoWindow);
  ExpectFlag(0);
  FeedTyping();

  sim::RunUntil(raiseAt);
  RaiseFlag();
  ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleased, raiseAt + 2000));
  const std::uint32_t releasedAt = sim::Now();
  EXPECT_LE(releasedAt - raiseAt, kTwoPollPeriodsMs);
  // A read is tested only after the sleep that follows it, so the release never comes sooner than one period.
  EXPECT_GE(releasedAt - raiseAt, kPollPeriodMs);

  std::uint32_t code = 0;
  ASSERT_TRUE(sim::ThreadExitCode(g_hOutputThread, &code));
  EXPECT_EQ(code, 1u);
  ASSERT_TRUE(sim::ThreadExitCode(g_hWatchThread, &code));
  EXPECT_EQ(code, 1u);
  // Closing the port may let the reader see its wait fail and end by itself first.
  ASSERT_TRUE(sim::ThreadExitCode(g_hReaderThread, &code));
  EXPECT_TRUE(code == 2u || code == 0u) << code;
  EXPECT_EQ(KeyStateProblems(), "");
  EXPECT_EQ(ThreadsEndedWithoutTheLock({g_hOutputThread, g_hReaderThread}), "");
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());

  // Released: the process and its window stay, nothing more is typed, the flag stays raised, and the port
  // is free for the settings program.
  sim::RunUntil(4500);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_NE(DriverWindow(), plat::kNoWindow);
  EXPECT_EQ(TypingBetween(releasedAt + 1, sim::Now()), "");
  ExpectFlag(1);
  EXPECT_NE(plat::OpenSerialPort(kPort), plat::kInvalidHandle);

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
  EXPECT_FALSE(sim::ProgramEnded(driver));

  // A new start finds the released driver's window and ends at once.
  const plat::Handle second = StartDriver();
  sim::RunFor(50);
  EXPECT_TRUE(sim::ProgramEnded(second));
  EXPECT_EQ(sim::ProgramExitCode(second), 0);
  EXPECT_FALSE(sim::ProgramEnded(driver));

  // The destroy message still ends it; ending threads that have ended does nothing.
  plat::SendMessage(DriverWindow(), plat::MSG_DESTROY, 0, 0);
  sim::RunFor(50);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  ASSERT_TRUE(sim::ThreadExitCode(g_hOutputThread, &code));
  EXPECT_EQ(code, 1u) << "an ended thread keeps its exit code";
  ExpectFlag(1);
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

// Raised just after a read (the longest wait), mid-period, and around the following read.
INSTANTIATE_TEST_SUITE_P(RaisedAt, HandoverTest,
                         ::testing::Values(551u, 800u, 1000u, 1099u, 1100u, 1101u, 1649u));

// A fresh device: the first driver start finds no handover key. It creates the key with the flag lowered and
// watches it like an existing one, so that the settings program started next gets the port.
TEST_F(DriverTest, WithoutTheHandoverKeyTheKeyIsCreatedLoweredAndWatched) {
  const plat::Handle driver = StartDriver();
  sim::RunFor(50);
  ExpectFlag(0);
  EXPECT_FALSE(sim::ThreadEnded(g_hWatchThread)) << "the watcher watches the key it created";
  FeedTyping();
  sim::RunUntil(500);
  EXPECT_NE(TypingBetween(200, 500), "") << "the driver types meanwhile";

  sim::RunUntil(1000);
  RaiseFlag();
  ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleased, 1000 + kTwoPollPeriodsMs));
  EXPECT_EQ(ThreadsEndedWithoutTheLock({g_hOutputThread, g_hReaderThread}), "");
  sim::RunUntil(3500);
  EXPECT_EQ(TypingBetween(sim::Now() - 1000, sim::Now()), "");
  EXPECT_NE(plat::OpenSerialPort(kPort), plat::kInvalidHandle) << "the settings program can have the port";
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

// A flag left raised by an earlier run of the settings program is lowered and releases nothing.
TEST_F(DriverTest, FlagRaisedBeforeTheStartIsLowered) {
  RaiseFlag();
  StartDriver();
  sim::RunFor(50);
  ExpectFlag(0);
  sim::RunUntil(3000);
  EXPECT_TRUE(sim::PortIsOpen(kPort));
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
  ASSERT_FALSE(sim::ThreadEnded(g_hWatchThread));
  sim::RegSetValue(plat::RegRoot::CurrentUser, kHandoverKey, kHandoverFlag, GetParam().type, GetParam().data);
  sim::RunUntil(3000);
  EXPECT_EQ(KeyboardReleased(), GetParam().releases);
  EXPECT_EQ(sim::PortIsOpen(kPort), !GetParam().releases);
  EXPECT_TRUE(sim::Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(StoredFlags, FlagValueTest, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace

namespace {

// The handover ends the output thread from outside, and the output thread injects a virtual-key action's
// down and up outside the lock: an end at the instant of its typing can fall between the two, and the
// system would then hold Space down with nobody to lift it. Here the watcher's release (at 1650 ms) meets
// the first typing of a Space made just before; the release lifts what the output thread left down.
TEST(HandoverMidKey, EndingTheOutputThreadLeavesNoKeyHeld) {
  int runs = 0;
  std::string held;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    for (std::uint32_t makeAt = 1644; makeAt <= 1648; ++makeAt) {
      StartWorld(seed, 700);
      sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
      StartDriver();
      sim::FeedBytes(kPort, makeAt, {0x39});
      sim::RunUntil(1000);
      RaiseFlag();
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
