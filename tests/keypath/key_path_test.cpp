// The one start and stop of the key path: a start reads only what arrives from then on, a stop types what was
// pressed before it (or drops it with the error sound), and a stop followed by a start begins afresh.
#include <gtest/gtest.h>

#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "keypath/owed_typings.h"
#include "tests/keypath/sim_key_path.h"

namespace keypath_test {
namespace {

class KeyPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    ResetKeyState();
    InitKeyState();
    sim::AddSerialPort(u"COM1:");
    g_nRepeatInterval = 150;
    g_nRepeatDelay = 250;
  }
  void TearDown() override {
    StopKeyPath();
    for (const std::string& problem : sim::Errors()) ADD_FAILURE() << "simulator: " << problem;
  }
  static void Open() {
    g_hComPort = plat::OpenSerialPort(u"COM1:");
    plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 0, 0};
    plat::SetCommTimeouts(g_hComPort, &timeouts);
  }
  static std::size_t Presses(std::uint32_t fromMs) {
    std::size_t n = 0;
    for (const sim::Effect& e : sim::Trace()) {
      if (e.atMs >= fromMs && e.kind == sim::EffectKind::Post && e.flags == 0x80) ++n;
    }
    return n;
  }
};

// Bytes that arrived while the port was open and nobody read it belong to nobody.
TEST_F(KeyPathTest, AStartReadsOnlyWhatArrivesFromThenOn) {
  Open();
  sim::FeedBytes(u"COM1:", 10, {0x1E, 0x9E, 0x30, 0xB0});
  sim::RunUntil(20);
  ASSERT_TRUE(StartKeyPath());
  sim::RunUntil(200);
  EXPECT_EQ(Presses(0), 0u);
  sim::FeedBytes(u"COM1:", 210, {0x2E, 0xAE});
  sim::RunUntil(400);
  EXPECT_EQ(Presses(0), 1u);
}

// A stop types what was pressed before it when the output thread can run, all of it before the stop returns;
// when the output thread cannot, what is left is dropped, heard once, and counted; a start after it types
// nothing of it.
TEST_F(KeyPathTest, AStopTypesWhatIsOwedOrDropsItNeverLater) {
  struct Case {
    std::uint32_t outputStalledMs;
    std::size_t typed;
  };
  for (const Case& c : {Case{0, 3}, Case{KEYPATH_DRAIN_MS / 2, 3}, Case{KEYPATH_DRAIN_MS * 3, 0}}) {
    SCOPED_TRACE(c.outputStalledMs);
    SetUp();
    Open();
    ASSERT_TRUE(StartKeyPath());
    if (c.outputStalledMs != 0) sim::StarveThread(g_hOutputThread, 50, c.outputStalledMs);
    sim::FeedBytes(u"COM1:", 100, {0x1E, 0x9E, 0x30, 0xB0, 0x2E, 0xAE});
    sim::RunUntil(101);
    ASSERT_TRUE(StopKeyPath() || c.outputStalledMs != 0);
    const std::uint32_t stoppedAt = sim::Now();
    EXPECT_EQ(Presses(0), c.typed);
    EXPECT_EQ(g_nOwedTypingsDropped, 3 - c.typed);
    std::size_t errorSounds = 0;
    for (const sim::Effect& e : sim::Trace()) {
      if (e.kind == sim::EffectKind::Sound && e.flags == plat::SOUND_ERROR) ++errorSounds;
    }
    EXPECT_EQ(errorSounds, c.typed == 3 ? 0u : 1u);
    sim::RunUntil(3000);
    StopKeyPath();
    Open();
    ASSERT_TRUE(StartKeyPath());
    sim::RunUntil(4000);
    EXPECT_EQ(Presses(stoppedAt + 1), 0u);
    StopKeyPath();
  }
}

}  // namespace
}  // namespace keypath_test
