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
      OweAction(KeyAction{ch, 0, 0, 0, 0, g_nMakeCount});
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

// The decoder's own actions: each typed once, never repeated, with the feedback the decoder gives it (the
// click is on here: Fn then Backspace or Enter only click, the Start tap and the Windows key only pulse).
TEST_F(OutputThreadTest, EachDecoderActionIsTypedOnceWithItsFeedback) {
  struct Case {
    std::uint32_t kind;
    std::uint32_t vk, vk2;
    const char* effects;
  };
  const Case cases[] = {
      {KEYACTION_SHIFTED_ARROW, VK_LEFT, 0, "key 10 down; key 25 down; key 25 up; key 10 up; pulse; sound 0"},
      {KEYACTION_SHIFTED_ARROW, VK_RIGHT, 0,
       "key 10 down; key 27 down; key 27 up; key 10 up; pulse; sound 0"},
      {KEYACTION_SHIFTED_ARROW, VK_UP, 0,
       "key 10 down; key 0 down; key 0 up; post 26 2000080 0 0; post 26 20000 1 0; key 10 up; pulse; sound "
       "0"},
      {KEYACTION_FORWARD_DELETE, 0, 0,
       "sound 0; key 10 down; key 10 up; key 2e down; key 10 down; key 10 up; key 2e up; key 10 down; key 10 "
       "up"},
      {KEYACTION_TAB, 0, 0, "sound 0; key 0 down; key 0 up; post 9 80 1 9"},
      {KEYACTION_START_TAP, 0, 0, "mouse 8000 0 0; mouse 2 230 10; mouse 4 0 0; pulse"},
      {KEYACTION_APP_KEY, VK_LWIN, 0xC1, "key 5b down; key c1 down; key 5b up; key c1 up; pulse; sound 0"},
      {KEYACTION_WINDOWS_KEY, VK_LWIN, 0, "key 5b down; key 5b up; pulse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effects);
    SetUp();
    StartKeyPath(150, 250, 1, false);
    sim::RunUntil(10);
    Locked([&c] { OweAction(KeyAction{0, 0, c.vk, c.vk2, 1, g_nMakeCount, c.kind}); });
    WakeOutputThread();
    sim::RunUntil(2000);
    EXPECT_EQ(EffectLines(), Lines(c.effects));
    EXPECT_EQ(UnbalancedKeys(), "");
    StopKeyPath();
  }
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
    OweAction(KeyAction{255, 1, 0x20, 0, 0, g_nMakeCount});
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

// A closed port is a stop: the key being repeated is typed no more, whether it is still held or not.
TEST_F(OutputThreadTest, APortClosedDuringARepeatRunEndsTheRunAndTheThreadAtOnce) {
  StartKeyPath(150, 250, 0, false);
  Press('a', 0x1E);
  sim::RunUntil(500);
  plat::Handle port = g_hComPort;
  g_hComPort = plat::kInvalidHandle;
  WakeOutputThread();
  sim::RunUntil(510);
  EXPECT_TRUE(sim::ThreadEnded(g_hOutputThread));
  sim::RunUntil(900);
  std::size_t typedAfter = 0;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.atMs > 500 && e.kind == sim::EffectKind::Post) ++typedAfter;
  }
  EXPECT_EQ(typedAfter, 0u) << "no repeat after the stop";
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
    bool menuWindow;  // where it exists, Enter, Tab and the arrows are key events
    std::uint32_t ch, vkMode, vk, vk2, shiftDown;
    std::uint32_t kind = KEYACTION_FIRST_TYPING;
  };
  const Case cases[] = {
      {"'!' with Shift around it", false, '!', 0, 0, 0, 0},
      {"Ctrl+C", false, 255, 1, VK_LCONTROL, 0x43, 0},
      {"Enter as a key event", true, VK_RETURN, 0, 0, 0, 0},
      {"Up as a key event with Shift around it", true, 255, 1, VK_UP, 0, 1},
      {"the Windows key for Shift and Fn", false, 0, 0, VK_LWIN, 0, 0, KEYACTION_WINDOWS_KEY},
      {"a shifted Left", false, 0, 0, VK_LEFT, 0, 1, KEYACTION_SHIFTED_ARROW},
      {"a forward delete", false, 0, 0, 0, 0, 0, KEYACTION_FORWARD_DELETE},
      {"Tab as a key event", true, 0, 0, 0, 0, 0, KEYACTION_TAB},
      {"an application key", false, 0, 0, VK_LWIN, 0xC2, 0, KEYACTION_APP_KEY},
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
        ++g_nMakeCount;
        OweAction(KeyAction{c.ch, c.vkMode, c.vk, c.vk2, c.shiftDown, g_nMakeCount, c.kind});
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
