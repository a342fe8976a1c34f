// The output thread on its own (the tests set the shared key state as the decoder would) and the properties
// of its lock use that a trace cannot show.
#include <gtest/gtest.h>

#include <chrono>

#include "keypath/key_injection.h"
#include "keypath/key_map.h"
#include "keypath/output_thread.h"
#include "keypath/owed_typings.h"
#include "tests/keypath/sim_key_path.h"

namespace keypath_test {
namespace {

class OutputThreadTest : public SimKeyPath {
 protected:
  // Makes a character pending and owes its first typing, and wakes the thread, as the reader does for a make.
  void Press(std::uint32_t ch, std::uint32_t make) {
    Locked([&] {
      g_nPendingChar = ch;
      g_bVkMode = 0;
      g_nPendingVk = 0;
      g_nPendingVk2 = 0;
      g_nPendingMake = make;
      ++g_nMakeCount;
      OweFirstTyping(KeyAction{ch, 0, 0, 0, 0, g_nMakeCount});
    });
    WakeOutputThread();
  }
  void Release() {
    Locked([] {
      g_nPendingChar = 0;
      g_bVkMode = 0;
      g_nPendingVk = 0;
      g_nPendingVk2 = 0;
    });
    WakeOutputThread();
  }
  int CountLines(const std::string& line) {
    int n = 0;
    for (const std::string& l : EffectLines()) n += l == line ? 1 : 0;
    return n;
  }
};

TEST_F(OutputThreadTest, EndsAtOnceWithoutAPort) {
  g_hComPort = plat::kInvalidHandle;
  plat::Handle thread = plat::CreateThread(OutputThread);
  sim::RunUntil(100);
  EXPECT_TRUE(sim::ThreadEnded(thread));
  std::uint32_t code = 1;
  EXPECT_TRUE(sim::ThreadExitCode(thread, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(EffectLines().empty());
}

TEST_F(OutputThreadTest, IdleCostsOnlyThePollAndTypesNothing) {
  StartKeyPath(150, 250, 1, false);
  Locked([] {
    g_bShiftDown = 1;
    g_nPendingVk = VK_UP;
  });
  sim::RunUntil(1000);
  EXPECT_TRUE(EffectLines().empty());
}

TEST_F(OutputThreadTest, ShiftFnChordSendsTheWindowsKeyAndResetsShiftAndFn) {
  StartKeyPath(150, 250, 1, false);
  sim::RunUntil(10);
  Locked([] {
    g_bShiftDown = 1;
    g_bShiftAlone = 1;
    g_bShiftArmed = 1;
    g_bShiftApplied = 1;
    g_bFnDown = 1;
    g_bFnLatched = 1;
    g_nLayer = LAYER_FN;
    g_nSavedLayer = LAYER_SHIFT;
    g_bCtrlLayer = 1;
  });
  WakeOutputThread();
  sim::RunUntil(20);
  // One chord at once, no click although the click is on, and nothing else typed.
  EXPECT_EQ(EffectLines(0, true), Lines("10 key 5b down; 10 key 5b up; 10 pulse"));
  Locked([] {
    EXPECT_EQ(g_bShiftDown, 0u);
    EXPECT_EQ(g_bShiftArmed, 0u);
    EXPECT_EQ(g_bShiftApplied, 0u);
    EXPECT_EQ(g_bFnDown, 0u);
    EXPECT_EQ(g_nLayer, LAYER_PLAIN);
    EXPECT_EQ(g_bFnLatched, 0u);
    EXPECT_EQ(g_bShiftAlone, 0u);
    EXPECT_EQ(g_nSavedLayer, LAYER_PLAIN);
    EXPECT_EQ(g_bCtrlLayer, 1u);  // not part of the chord
  });
}

TEST_F(OutputThreadTest, AHeldKeyIsTypedThirtyOneTimesThenClearedAndQuiet) {
  StartKeyPath(150, 250, 0, false);
  Press('a', 0x1E);
  sim::RunUntil(10000);
  EXPECT_EQ(CountLines("post 41 80 1 61"), 31);
  Locked([] {
    EXPECT_EQ(g_nPendingChar, 0u);
    EXPECT_EQ(g_bVkMode, 0u);
    EXPECT_EQ(g_nPendingVk, 0u);
  });
}

TEST_F(OutputThreadTest, TheCapClearsAVirtualKeyActionToo) {
  StartKeyPath(100, 250, 0, false);
  Locked([] {
    g_nPendingChar = 255;
    g_bVkMode = 1;
    g_nPendingVk = 0x20;
    g_nPendingMake = 0x39;
    ++g_nMakeCount;
    OweFirstTyping(KeyAction{255, 1, 0x20, 0, 0, g_nMakeCount});
  });
  WakeOutputThread();
  sim::RunUntil(6000);
  EXPECT_EQ(CountLines("key 20 down"), 31);
  Locked([] {
    EXPECT_EQ(g_nPendingChar, 0u);
    EXPECT_EQ(g_bVkMode, 0u);
    EXPECT_EQ(g_nPendingVk, 0u);
  });
}

// The lock is only ever held for a few reads and writes: whenever the simulation stops with every thread
// asleep, the output thread must not be holding it, whatever it is doing.
TEST_F(OutputThreadTest, NeverSleepsHoldingTheLock) {
  StartKeyPath(150, 250, 1, false);
  Press('a', 0x1E);
  for (std::uint32_t t = 1; t <= 6000; ++t) {
    sim::RunUntil(t);
    ASSERT_FALSE(sim::LockHeld(&g_csKeyState)) << "at " << t;
    if (t == 3000) Press('b', 0x30);
    if (t == 4000) Release();
  }
}

TEST_F(OutputThreadTest, APortClosedDuringARepeatRunEndsTheThreadOnlyAfterTheRun) {
  StartKeyPath(150, 250, 0, false);
  Press('a', 0x1E);
  sim::RunUntil(500);
  plat::Handle port = g_hComPort;
  g_hComPort = plat::kInvalidHandle;
  sim::RunUntil(900);
  EXPECT_FALSE(sim::ThreadEnded(g_hOutputThread)) << "a repeat run in progress goes on";
  Release();
  sim::RunUntil(910);
  EXPECT_TRUE(sim::ThreadEnded(g_hOutputThread));
  plat::CloseHandle(port);
  started_ = false;
}

// A key pressed at the very moment another one reaches the repeat cap is never cleared along with it,
// whichever way the two threads interleave at that instant: every seed types b.
TEST_F(OutputThreadTest, AKeyPressedAtTheCapIsNotClearedWithTheCappedKey) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    sim::Options options;
    options.seed = seed;
    options.switchPerMille = 1000;
    sim::Reset(options);
    ResetKeyState();
    InitKeyState();
    StartKeyPath(150, 250, 0, true);
    Feed(3, {0x1F});     // s: typed at 6, repeats from 256, the 30th at 256 + 29 * 150 = 4606
    Feed(4606, {0x30});  // b at that very instant
    Feed(4700, {0xB0, 0x9F});
    sim::RunUntil(4800);
    const int typedS = CountLines("post 53 80 1 73");  // the 31st typing happens if s is seen first
    EXPECT_TRUE(typedS == 30 || typedS == 31) << "seed " << seed << ": " << typedS;
    EXPECT_EQ(CountLines("post 42 80 1 62"), 1) << "seed " << seed;
    StopKeyPath();
  }
}

// The thread types outside the lock and is ended from outside: ended at any instant of a typing, with the
// keys it noted lifted as its enders do, it leaves no key held, and a typing that was not cut short leaves
// nothing to lift. One row per way the thread presses keys; the seeds must cut some typings between a
// press and its release, or the sweep proves nothing.
TEST_F(OutputThreadTest, EndedAtAnyInstantOfATypingItsNotedKeysLiftWhatItLeftDown) {
  struct Case {
    const char* what;
    bool menuWindow;  // where it exists, Enter and the arrows are key events
    std::uint32_t ch, vkMode, vk, vk2, shiftDown;
    bool shiftFnChord;
  };
  const Case cases[] = {
      {"'!' with Shift around it", false, '!', 0, 0, 0, 0, false},
      {"Ctrl+C", false, 255, 1, VK_LCONTROL, 0x43, 0, false},
      {"Enter as a key event", true, VK_RETURN, 0, 0, 0, 0, false},
      {"Up as a key event with Shift around it", true, 255, 1, VK_UP, 0, 1, false},
      {"the Windows key for Shift and Fn", false, 0, 0, 0, 0, 0, true},
  };
  constexpr std::uint32_t kTypeAt = 12;  // the ender wakes the output thread, then ends it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int cut = 0;
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
      sim::Options options;
      options.seed = seed;
      options.switchPerMille = 300;
      sim::Reset(options);
      ResetKeyState();
      InitKeyState();
      if (c.menuWindow) sim::AddForeignWindow(u"MNU", u"Menu");
      StartKeyPath(150, 250, 0, false);
      std::string leftDown;
      sim::StartThread([&] {
        plat::Sleep(kTypeAt - plat::GetTickCount());
        WakeOutputThread();
        // A seeded number of switch points lets the woken thread get a seeded distance into its typing.
        for (std::uint64_t i = 0; i < seed % 24; ++i) plat::Sleep(0);
        plat::EnterLock(&g_csKeyState);
        plat::TerminateThread(g_hOutputThread, 2);
        leftDown = UnbalancedKeys();
        ReleaseKeysHeldByOutput();
        plat::LeaveLock(&g_csKeyState);
      });
      sim::RunUntil(kTypeAt - 2);
      Locked([&] {
        g_nPendingChar = c.ch;
        g_bVkMode = c.vkMode;
        g_nPendingVk = c.vk;
        g_nPendingVk2 = c.vk2;
        g_bShiftDown = c.shiftDown;
        g_bShiftAlone = c.shiftFnChord ? 1 : 0;
        g_bFnDown = c.shiftFnChord ? 1 : 0;
        ++g_nMakeCount;
        if (c.ch != 0) OweFirstTyping(KeyAction{c.ch, c.vkMode, c.vk, c.vk2, c.shiftDown, g_nMakeCount});
      });
      sim::RunUntil(kTypeAt + 10);
      ASSERT_TRUE(sim::ThreadEnded(g_hOutputThread));
      cut += leftDown.empty() ? 0 : 1;
      EXPECT_EQ(UnbalancedKeys(), "") << "seed " << seed << ", left down at the end: " << leftDown;
      int noted = 0;
      for (const std::atomic<std::uint8_t>& key : g_keysHeldByOutput.down) noted += key;
      EXPECT_EQ(noted, 0) << "seed " << seed << ": the lifted keys are forgotten";
      StopKeyPath();
    }
    EXPECT_GT(cut, 0) << "no seed ended the thread between a press and its release";
  }
}

// Ten seconds of a held key in virtual time must cost well under a second of real time.
TEST_F(OutputThreadTest, TenSecondsOfAHeldKeyRunFast) {
  StartKeyPath(150, 250, 1, true);
  Feed(3, {0x1E});
  Feed(10003, {0x9E});
  auto start = std::chrono::steady_clock::now();
  sim::RunUntil(10100);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(CountLines("post 41 80 1 61"), 31);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 1000);
}

}  // namespace
}  // namespace keypath_test
