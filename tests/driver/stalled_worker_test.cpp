// The driver's ends of a worker that is kept from running past the end's bounded wait (a machine so busy that
// the thread does not get to its next call for seconds): the end fails and the worker still runs. Nothing is
// lifted under it, no worker is started beside it, and its keys are lifted once it has ended.
#include <string>

#include "driver/handover_watch.h"
#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "tests/driver/driver_test_support.h"

namespace {

constexpr std::uint8_t kMakeA = 0x1E;
constexpr std::uint8_t kBreakA = 0x9E;
constexpr std::uint32_t kVkShift = 0x10;

// The output thread has pressed Shift and not yet released it, as when it stalls between the two.
void OutputHoldsShift() {
  plat::InjectKeyEvent(kVkShift, 0, plat::KEYEVENT_DOWN, 0);
  g_keysHeldByOutput.down[kVkShift] = 1;
}

// The virtual times at which Shift went up, blank-separated.
std::string ShiftLifts() {
  std::string lifts;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.kind == sim::EffectKind::Key && e.vk == kVkShift && (e.flags & plat::KEYEVENT_UP) != 0) {
      lifts += (lifts.empty() ? "" : " ") + std::to_string(e.atMs);
    }
  }
  return lifts;
}

// What a tap of A types: one press and one release message.
std::string TapOfA(std::uint32_t atMs) {
  const std::string at = std::to_string(atMs);
  return at + " post 41 80 1 61\n" + at + " post 41 20000 1 61\n";
}

void SendDestroyFromAnotherProgram(plat::Window window) {
  sim::StartThread([window] { plat::SendMessage(window, plat::MSG_DESTROY, 0, 0); });
}

using StalledWorkerTest = DriverTest;

// The shutdown: the output thread kept from running for 3 s ends within the second wait, and its Shift is
// lifted then; kept for 10 s it outlives both waits and the process, and nothing is lifted under it.
TEST_F(StalledWorkerTest, TheShutdownLiftsTheOutputThreadsKeysOnlyOnceItHasEnded) {
  struct Case {
    std::uint32_t stalledForMs;
    const char* lifts;  // relative to the destroy message at 1000 ms
  };
  const Case cases[] = {{3000, "4000"}, {10000, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stalled for " + std::to_string(c.stalledForMs) + " ms");
    StartWorld();
    sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
    const plat::Handle driver = StartDriver();
    sim::RunUntil(900);
    ASSERT_TRUE(DriverReads());
    OutputHoldsShift();
    const plat::Handle output = g_hOutputThread;
    sim::StarveThread(output, 1000, c.stalledForMs);
    sim::RunUntil(1000);
    SendDestroyFromAnotherProgram(DriverWindow());

    ASSERT_TRUE(sim::RunUntilCondition([driver] { return sim::ProgramEnded(driver); }, 12000));
    EXPECT_LE(sim::Now(), 5000u + KEYPATH_DRAIN_MS)
        << "two bounded waits, not one for as long as the thread stalls";
    sim::RunUntil(12000);
    EXPECT_EQ(ShiftLifts(), c.lifts);
    EXPECT_EQ(sim::Errors(), std::vector<std::string>{});
  }
}

// The release at the raise of the flag while the output thread is kept from running for 5 s: its Shift is not
// lifted under it; the hand-back at 2.5 s does not start a second output thread beside it, nor reopen the
// port; once it has ended, its Shift is lifted, the driver reads again and a key is typed once.
TEST_F(StalledWorkerTest, TheTakeBackWaitsForAnOutputThreadThatOutlivedTheRelease) {
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  StartDriver();
  sim::RunUntil(900);
  ASSERT_TRUE(DriverReads());
  OutputHoldsShift();
  const plat::Handle output = g_hOutputThread;
  sim::StarveThread(output, 1000, 5000);
  sim::RunUntil(1000);
  const plat::Handle life = TakeLifeByTest();
  sim::RunUntil(3500);
  EXPECT_FALSE(sim::ThreadEnded(output));
  EXPECT_NE(sim::SerialPortHolder(kPort), "Tolvek") << "released all the same";
  HandBackByTest(life);

  sim::RunUntil(5999);
  EXPECT_EQ(ShiftLifts(), "") << "nothing lifted while the thread still runs";
  EXPECT_EQ(g_hOutputThread, output) << "no output thread started beside it";
  EXPECT_NE(sim::SerialPortHolder(kPort), "Tolvek");

  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 7000));
  EXPECT_TRUE(sim::ThreadEnded(output));
  EXPECT_EQ(ShiftLifts(), "6000");
  const std::uint32_t readsAt = sim::Now();
  sim::FeedBytes(kPort, readsAt + 50, {kMakeA});
  sim::FeedBytes(kPort, readsAt + 60, {kBreakA});
  sim::RunFor(300);
  EXPECT_EQ(TypingBetween(readsAt + 1, sim::Now() + 1), TapOfA(readsAt + 50));
  EXPECT_EQ(KeysLeftDown(), "");
  EXPECT_EQ(sim::Errors(), std::vector<std::string>{});
}

// The same for the reader, kept from running while it waits on the port: the hand-back does not open the
// port and start a second reader while the first may still wake up on it.
TEST_F(StalledWorkerTest, TheTakeBackWaitsForAReaderThatOutlivedTheRelease) {
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  StartDriver();
  sim::RunUntil(900);
  ASSERT_TRUE(DriverReads());
  const plat::Handle reader = g_hReaderThread;
  sim::StarveThread(reader, 1000, 5000);
  sim::RunUntil(1000);
  const plat::Handle life = TakeLifeByTest();
  sim::RunUntil(2500);
  HandBackByTest(life);

  sim::RunUntil(5999);
  EXPECT_FALSE(sim::ThreadEnded(reader));
  EXPECT_EQ(g_hReaderThread, reader) << "no reader started beside it";
  EXPECT_NE(sim::SerialPortHolder(kPort), "Tolvek");

  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 7000));
  const std::uint32_t readsAt = sim::Now();
  sim::FeedBytes(kPort, readsAt + 50, {kMakeA});
  sim::FeedBytes(kPort, readsAt + 60, {kBreakA});
  sim::RunFor(300);
  EXPECT_EQ(TypingBetween(readsAt + 1, sim::Now() + 1), TapOfA(readsAt + 50));
  EXPECT_EQ(sim::Errors(), std::vector<std::string>{});
}

}  // namespace
