// The settings program's ends of a worker that is kept from running past the end's bounded wait (a machine so
// busy that the thread does not get to its next call for seconds): the end fails and the worker still runs.
// Nothing is lifted or closed under it, no worker is started beside it, and its keys are lifted once it has
// ended.
#include <string>

#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

constexpr std::uint32_t kVkShift = 0x10;

// The output thread has pressed Shift and not yet released it, as when it stalls between the two.
void OutputHoldsShift() {
  plat::InjectKeyEvent(kVkShift, 0, plat::KEYEVENT_DOWN, 0);
  g_keysHeldByOutput.down[kVkShift] = 1;
}

// The virtual times at which Shift went up.
std::vector<std::uint32_t> ShiftLifts() {
  std::vector<std::uint32_t> lifts;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.kind == sim::EffectKind::Key && e.vk == kVkShift && (e.flags & plat::KEYEVENT_UP) != 0) {
      lifts.push_back(e.atMs);
    }
  }
  return lifts;
}

// The keyboard enabled by a click on a page that started with it off; the program once the reader runs.
plat::Handle StartReading() {
  StoreSettings({true, 0, {}, {}});
  const plat::Handle program = StartSettingsProgram();
  EXPECT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  EXPECT_TRUE(ClickCheckBox(IDC_ENABLE_KEYBOARD));
  EXPECT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
  sim::RunFor(100);
  return program;
}

void SendDestroyFromAnotherProgram(plat::Window window) {
  sim::StartThread([window] { plat::SendMessage(window, plat::MSG_DESTROY, 0, 0); });
}

using StalledWorkerTest = SettingsTest;

// The keyboard disabled while the output thread is kept from running for 5 s: its Shift stays as it is and
// its handle is kept; the next enable, once it has ended, lifts the Shift and starts a new output thread.
TEST_F(StalledWorkerTest, TheDisableLeavesAStalledOutputThreadToTheNextEnable) {
  StartReading();
  const plat::Handle output = g_hOutputThread;
  OutputHoldsShift();
  const std::uint32_t stallAt = sim::Now();
  sim::StarveThread(output, stallAt, 5000);
  ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);

  sim::RunUntil(stallAt + 4999);
  EXPECT_FALSE(sim::ThreadEnded(output));
  EXPECT_EQ(ShiftLifts(), std::vector<std::uint32_t>{}) << "nothing lifted while the thread still runs";
  EXPECT_EQ(g_hOutputThread, output) << "its handle is kept for the next end";
  EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));

  sim::RunUntil(stallAt + 5500);
  const std::uint32_t enabledAt = sim::Now();
  ASSERT_TRUE(ClickCheckBox(IDC_ENABLE_KEYBOARD));
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
  EXPECT_EQ(ShiftLifts(), std::vector<std::uint32_t>{enabledAt});
  EXPECT_NE(g_hOutputThread, output);
  EXPECT_TRUE(TypesOneA());
  EXPECT_EQ(UnbalancedKeys(), "");
  EXPECT_EQ(SimErrors(), "");
}

// The sheet destroyed while the output thread is kept from running: the program's end waits for it once more
// and lifts its Shift when it has ended within that wait; one that outlives the program keeps its keys, since
// it may still release them itself.
TEST_F(StalledWorkerTest, TheProgramsEndLiftsAStalledOutputThreadsKeysOnceItHasEnded) {
  struct Case {
    std::uint32_t stalledForMs;
    bool lifted;  // at the end of the stall
  };
  const Case cases[] = {{3000, true}, {10000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stalled for " + std::to_string(c.stalledForMs) + " ms");
    StartWorld();
    const plat::Handle program = StartReading();
    const plat::Handle output = g_hOutputThread;
    OutputHoldsShift();
    const std::uint32_t stallAt = sim::Now();
    sim::StarveThread(output, stallAt, c.stalledForMs);
    SendDestroyFromAnotherProgram(SheetWindow());

    ASSERT_TRUE(sim::RunUntilCondition([program] { return sim::ProgramEnded(program); }, stallAt + 12000));
    EXPECT_LE(sim::Now(), stallAt + 4100 + KEYPATH_DRAIN_MS)
        << "two bounded waits, not one for as long as the thread stalls";
    sim::RunUntil(stallAt + 12000);
    EXPECT_EQ(ShiftLifts(),
              c.lifted ? std::vector<std::uint32_t>{stallAt + c.stalledForMs} : std::vector<std::uint32_t>{});
    EXPECT_EQ(SimErrors(), "");
  }
}

// The keyboard disabled while the reader is kept from running in its wait on the port for 5 s, then enabled
// again at once with a driver about: the port is not opened and no second reader started while the first may
// still wake up on it; the enable is retried and reads once the first reader has ended.
TEST_F(StalledWorkerTest, AnEnableWaitsForAReaderThatOutlivedTheDisable) {
  StartReading();
  sim::AddForeignWindow(u"TOLVEK", u"Tolvek");
  const plat::Handle reader = g_hReaderThread;
  const std::uint32_t stallAt = sim::Now();
  sim::StarveThread(reader, stallAt, 5000);
  ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
  sim::RunUntil(stallAt + 2500);
  EXPECT_EQ(g_hReaderThread, reader) << "its handle is kept for the next end";
  ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);

  sim::RunUntil(stallAt + 4999);
  EXPECT_FALSE(sim::ThreadEnded(reader));
  EXPECT_EQ(g_hReaderThread, reader) << "no reader started beside it";
  EXPECT_FALSE(sim::PortIsOpen(kPort));

  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, stallAt + 6000));
  EXPECT_TRUE(sim::ThreadEnded(reader));
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_TRUE(TypesOneA());
  EXPECT_EQ(SimErrors(), "");
}

}  // namespace
