// The receive loop: every byte of a burst decoded in order, the keyboard's control bytes, the wake-ups that
// carry no byte, the notifications per byte, and the ways the loop ends.
#include <gtest/gtest.h>

#include "keypath/key_map.h"
#include "keypath/reader_thread.h"
#include "tests/keypath/sim_key_path.h"

namespace keypath_test {
namespace {

class ReaderThreadTest : public SimKeyPath {
 protected:
  // Only the reader's own effects: the output thread stays out so that nothing is typed.
  void StartReaderOnly() {
    sim::AddSerialPort(u"COM1:");
    g_hComPort = plat::OpenSerialPort(u"COM1:");
    plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 0, 0};
    plat::SetCommTimeouts(g_hComPort, &timeouts);
    g_hReaderThread = plat::CreateThread(ReaderThread);
    started_ = true;
  }
};

// Until the first wait ends, any of the line changes the keyboard makes when it is plugged in wakes the
// reader; after it, only received characters do.
TEST_F(ReaderThreadTest, TheFirstWaitWatchesTheLinesAndReceivedCharacters) {
  StartReaderOnly();
  sim::RunUntil(5);
  EXPECT_EQ(sim::PortEventMask(u"COM1:"), plat::COMM_EV_RXCHAR | plat::COMM_EV_CTS | plat::COMM_EV_DSR |
                                              plat::COMM_EV_RLSD | plat::COMM_EV_RING);
  Feed(10, {0x1E});
  sim::RunUntil(20);
  EXPECT_EQ(sim::PortEventMask(u"COM1:"), plat::COMM_EV_RXCHAR);
}

// The output thread copies the state between bytes; a byte decoded outside the lock could be seen half
// done. Every effect of decoding (the make-code notification) happens with the lock held, and the reader
// types nothing itself, not even the application key or the shifted arrow: those are the output thread's.
TEST_F(ReaderThreadTest, EveryByteIsDecodedUnderTheKeyStateLock) {
  StartReaderOnly();
  Feed(10, {0x71, 0xF1, 0x2A});
  Feed(20, {0x48});  // Shift held with Up
  sim::RunUntil(30);
  std::size_t decoded = 0;
  for (const sim::Effect& e : sim::Trace()) {
    EXPECT_NE(e.kind, sim::EffectKind::Key) << Describe(e) << " at " << e.atMs;
    if (e.kind == sim::EffectKind::IdleReset) {
      ++decoded;
      EXPECT_TRUE(e.underLock) << Describe(e) << " at " << e.atMs;
    }
  }
  EXPECT_EQ(decoded, 3u);
}

TEST_F(ReaderThreadTest, EveryByteOfABurstIsDecodedInOrder) {
  StartReaderOnly();
  // Shift down, a down, Shift up, a up, b down in one burst: the a is shifted, Shift is not left down, and b
  // (decoded last) is pending.
  Feed(10, {0x2A, 0x1E, 0xAA, 0x9E, 0x30});
  sim::RunUntil(20);
  Locked([] {
    EXPECT_EQ(g_nPendingChar, 0x62u);
    EXPECT_EQ(g_bShiftDown, 0u);
    EXPECT_EQ(g_nLayer, LAYER_PLAIN);
    EXPECT_EQ(g_nMakeCount, 2u);
  });
  EXPECT_EQ(EffectLines(), Lines("idle; idle; idle"));  // one notification per make code
}

TEST_F(ReaderThreadTest, ABreakInsideABurstIsNotLost) {
  StartReaderOnly();
  Feed(10, {0x73, 0xF3});  // Fn tapped faster than the reader wakes
  Feed(50, {0x10});
  sim::RunUntil(60);
  Locked([] {
    EXPECT_EQ(g_bFnDown, 0u);
    EXPECT_EQ(g_nPendingChar, 0x31u);
  });
}

TEST_F(ReaderThreadTest, ControlBytesAreSetAsideWhereverTheyComeInABurst) {
  StartReaderOnly();
  Feed(10, {0x1E, 0x55});
  sim::RunUntil(20);
  Locked([] { EXPECT_EQ(g_nPendingChar, 0x61u); });  // 0x55 does not stop the key
  Feed(30, {0x55, 0xD5, 0x30});
  sim::RunUntil(40);
  Locked([] { EXPECT_EQ(g_nPendingChar, 0x62u); });
  Feed(50, {0xD5});
  sim::RunUntil(60);
  Locked([] { EXPECT_EQ(g_nPendingChar, 0x62u); });
  EXPECT_EQ(EffectLines(0, true), Lines("10 idle; 10 sound 20; 30 sound 20; 30 idle"));
}

TEST_F(ReaderThreadTest, AWakeUpWithNothingToReadDecodesAZero) {
  StartReaderOnly();
  Feed(10, {0x39});
  Feed(20, {});
  sim::RunUntil(30);
  Locked([] {
    EXPECT_EQ(g_nPendingChar, 0u);
    EXPECT_EQ(g_bVkMode, 0u);
  });
  EXPECT_EQ(EffectLines(0, true), Lines("10 idle; 20 idle"));
}

TEST_F(ReaderThreadTest, OnlyTheFirstWaitWakesOnALineChange) {
  StartReaderOnly();
  sim::FeedLineChange(u"COM1:", 10, plat::COMM_EV_CTS);
  Feed(20, {0x1E});
  sim::FeedLineChange(u"COM1:", 30, plat::COMM_EV_CTS);
  Feed(40, {0x30});
  sim::RunUntil(50);
  // The line change at 10 woke the thread but decoded nothing (no zero byte); the one at 30 did not wake it.
  EXPECT_EQ(EffectLines(0, true), Lines("20 idle; 40 idle"));
  Locked([] {
    EXPECT_EQ(g_nPendingChar, 0x62u);
    EXPECT_EQ(g_nMakeCount, 2u);
  });
}

TEST_F(ReaderThreadTest, TheSettingsProgramsReaderLowersTheInputPanelForEveryDecodedByte) {
  g_bLowerInputPanelPerByte = 1;
  StartReaderOnly();
  Feed(10, {0x1E, 0x55, 0x9E, 0xD5});
  Feed(20, {});
  sim::RunUntil(30);
  EXPECT_EQ(EffectLines(0, true), Lines("10 panel 0; 10 idle; 10 sound 20; 10 panel 0; 20 panel 0; 20 idle"));
}

TEST_F(ReaderThreadTest, WithoutAPortTheThreadCreatesTheEventAndEnds) {
  plat::Handle thread = plat::CreateThread(ReaderThread);
  sim::RunUntil(10);
  EXPECT_TRUE(sim::ThreadEnded(thread));
  std::uint32_t code = 1;
  EXPECT_TRUE(sim::ThreadExitCode(thread, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(sim::NamedEventExists(u"BackLightChangeEvent"));
  EXPECT_NE(g_hBacklightEvent.load(), 0);
  // The backlight driver waits on it: every pulse must wake it once and leave it clear, never set before
  // the first key.
  EXPECT_FALSE(sim::NamedEventIsManualReset(u"BackLightChangeEvent"));
  EXPECT_FALSE(sim::NamedEventIsSet(u"BackLightChangeEvent"));
}

// The settings program starts a reader at every enable and ends it at every disable: the backlight event is
// made once, not once per start.
TEST_F(ReaderThreadTest, EveryStartOfTheReaderUsesTheOneBacklightEvent) {
  sim::AddSerialPort(u"COM1:");
  plat::Handle first = 0;
  for (int start = 0; start < 3; ++start) {
    g_hComPort = plat::OpenSerialPort(u"COM1:");
    g_hReaderThread = plat::CreateThread(ReaderThread);
    sim::RunFor(10);
    if (start == 0) first = g_hBacklightEvent;
    EXPECT_EQ(g_hBacklightEvent.load(), first);
    EXPECT_EQ(sim::NamedEventHandleCount(u"BackLightChangeEvent"), 1);
    Locked([] {
      plat::CloseHandle(g_hComPort);
      plat::TerminateThread(g_hReaderThread, 1);
      plat::CloseHandle(g_hReaderThread);
      g_hComPort = plat::kInvalidHandle;
    });
    g_hReaderThread = 0;
  }
}

TEST_F(ReaderThreadTest, ClosingThePortEndsTheThread) {
  StartReaderOnly();
  sim::RunUntil(10);
  EXPECT_FALSE(sim::ThreadEnded(g_hReaderThread));
  plat::Handle port = g_hComPort;
  g_hComPort = plat::kInvalidHandle;
  plat::CloseHandle(port);
  sim::RunUntil(20);
  EXPECT_TRUE(sim::ThreadEnded(g_hReaderThread));
  started_ = false;
}

}  // namespace
}  // namespace keypath_test
