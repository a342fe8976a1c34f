// What crosses a seam of the driver: a release to the settings program and the take-back after it, a port
// that goes away and comes back, a start without the port. Every seam starts fresh: nothing pressed before it
// is typed after it, no modifier or layer survives it, and a port that cannot be had is waited for quietly.
#include <functional>
#include <string>
#include <vector>

#include "driver/handover_watch.h"
#include "keypath/key_state.h"
#include "keypath/owed_typings.h"
#include "tests/driver/driver_test_support.h"

namespace {

constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kMakeQ = 0x10, kShift = 0x2A, kFn = 0x73, kCaps = 0x3A, kMakeA = 0x1E, kMakeB = 0x30,
                       kMakeC = 0x2E;

void Tap(std::uint32_t atMs, std::uint8_t make) {
  sim::FeedBytes(kPort, atMs, {make});
  sim::FeedBytes(kPort, atMs + 40, {static_cast<std::uint8_t>(make | kBreak)});
}

// The presses of posted characters between two times, as the characters themselves ("q", "Q", "1").
std::string CharactersTyped(std::uint32_t fromMs, std::uint32_t toMs) {
  std::string typed;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.atMs >= fromMs && e.atMs < toMs && e.kind == sim::EffectKind::Post && e.flags == 0x80) {
      typed += static_cast<char>(e.ch);
    }
  }
  return typed;
}

std::size_t ErrorSounds() {
  std::size_t n = 0;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.kind == sim::EffectKind::Sound && e.flags == plat::SOUND_ERROR) ++n;
  }
  return n;
}

// A seam: the keyboard goes from the driver and comes back to it.
struct Seam {
  const char* name;
  std::function<void()> away;  // at 1000
  std::function<void()> back;  // at 2000
};

plat::Handle g_life = 0;

const Seam kSeams[] = {
    {"handed to the settings program and back", [] { g_life = TakeLifeByTest(); },
     [] { HandBackByTest(g_life); }},
    {"port pulled and put back", [] { sim::PullSerialPort(kPort); }, [] { sim::PutBackSerialPort(kPort); }},
};

// A modifier, a layer or a one-shot set before the seam (its break never reaches the driver) is gone after
// it: the next q is a plain q.
TEST(SeamTest, NoModifierOrLayerCrossesASeam) {
  struct Before {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Before befores[] = {
      {"Shift held", {kShift}},
      {"Fn held", {kFn}},
      {"Shift and Fn held", {kShift, kFn}},
      {"Caps Lock on", {kCaps, kCaps | kBreak}},
      {"Fn-lock on", {kFn, kCaps, kCaps | kBreak, kFn | kBreak}},
      {"Ctrl one-shot", {0x1D, 0x1D | kBreak}},
  };
  for (const Seam& seam : kSeams) {
    for (const Before& before : befores) {
      for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(std::string(seam.name) + ", " + before.name + ", seed " + std::to_string(seed));
        StartWorld(seed, 500);
        sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
        StartDriver();
        sim::FeedBytes(kPort, 500, before.bytes);
        sim::RunUntil(1000);
        seam.away();
        sim::RunUntil(2000);
        seam.back();
        ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 4000));
        const std::uint32_t readsAt = sim::Now();
        EXPECT_EQ(KeysLeftDown(), "");
        Tap(readsAt + 50, kMakeQ);
        sim::RunFor(400);
        EXPECT_EQ(CharactersTyped(readsAt, sim::Now()), "q");
        EXPECT_EQ(KeysLeftDown(), "");
        EXPECT_EQ(KeyStateProblems(), "");
        EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
        sim::Shutdown();
      }
    }
  }
}

// Keys pressed just before a seam, while the output thread is kept from running, are typed before the seam or
// dropped with the error sound: never after the keyboard is back, into whatever window is in front then.
TEST(SeamTest, KeysOwedAtASeamAreNeverTypedAfterIt) {
  for (const Seam& seam : kSeams) {
    for (std::uint32_t stallMs : {30u, 90u, 150u, 480u}) {
      for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(std::string(seam.name) + ", output stalled " + std::to_string(stallMs) + " ms, seed " +
                     std::to_string(seed));
        StartWorld(seed, 500);
        sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
        StartDriver();
        sim::RunUntil(900);
        ASSERT_TRUE(DriverReads());
        sim::StarveThread(g_hOutputThread, 950, stallMs);
        Tap(960, kMakeA);
        Tap(970, kMakeB);
        Tap(980, kMakeC);
        sim::RunUntil(1000);
        seam.away();
        ASSERT_TRUE(sim::RunUntilCondition([] { return g_hComPort == plat::kInvalidHandle; }, 4000));
        sim::RunUntil(2000);
        const std::string before = CharactersTyped(0, 2000);
        const std::size_t dropped = 3 - before.size();
        EXPECT_EQ(before, std::string("abc").substr(0, before.size())) << "a prefix, in order";
        EXPECT_EQ(ErrorSounds(), dropped != 0 ? 1u : 0u) << "the user hears what was dropped";
        seam.back();
        ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 4000));
        sim::RunUntil(5000);
        EXPECT_EQ(CharactersTyped(2000, 5000), "") << "nothing owed is typed after the take-back";
        EXPECT_EQ(KeysLeftDown(), "");
        EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
        sim::Shutdown();
      }
    }
  }
}

// A driver started before its port exists (a USB adapter plugged in after the log-on), or with a port that
// opens but refuses its set-up (an adapter still starting up; under some systems a port name stands for
// another device until the adapter is there), waits for it quietly, letting go of it between the tries, types
// as soon as it can, and tells the user once, with what stands in the way, when it has not come for a
// minute; so does a driver whose port another program holds.
TEST(SeamTest, ADriverStartedWithoutItsPortWaitsForIt) {
  struct Case {
    const char* name;
    bool portThere;
    std::function<void()> refuse;  // at the start
    std::uint32_t portFromMs;      // plugged in, or taking its set-up, from then on
    const char16_t* told;          // nullptr: nothing told
  };
  const Case cases[] = {
      {"plugged in after 3 s", false, nullptr, 3000, nullptr},
      {"plugged in after 70 s", false, nullptr, 70000, u"Unable to open the port"},
      {"line settings refused for 3 s", true, [] { sim::FailSetLineSettings(kPort, 1000000); }, 3000,
       nullptr},
      {"line settings refused for 70 s", true, [] { sim::FailSetLineSettings(kPort, 1000000); }, 70000,
       u"Unable to configure the serial port"},
      {"time-outs refused for 70 s", true, [] { sim::FailSetCommTimeouts(kPort, 1000000); }, 70000,
       u"Unable to set the time-out parameters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWorld(1, 200, /*withPort=*/c.portThere);
    if (c.refuse) {
      c.refuse();
    }
    const plat::Handle driver = StartDriver();
    sim::RunUntil(200);
    EXPECT_FALSE(sim::PortIsOpen(kPort)) << "let go of between the tries";
    sim::RunUntil(c.portFromMs);
    EXPECT_FALSE(sim::ProgramEnded(driver));
    EXPECT_EQ(sim::OpenMessageBoxes().size(), c.told != nullptr ? 1u : 0u);
    if (c.told != nullptr && !sim::OpenMessageBoxes().empty()) {
      EXPECT_EQ(sim::OpenMessageBoxes()[0].text, c.told);
    }
    if (c.portThere) {
      sim::StopFailingSetUp(kPort);
    } else {
      sim::AddSerialPort(kPort);
    }
    ASSERT_TRUE(sim::RunUntilCondition(DriverReads, c.portFromMs + 1000))
        << "within half a second of its return";
    const std::uint32_t readsAt = sim::Now();
    Tap(readsAt + 20, kMakeQ);
    sim::RunFor(300);
    EXPECT_EQ(CharactersTyped(readsAt, sim::Now()), "q");
    EXPECT_EQ(sim::OpenMessageBoxes().size(), c.told != nullptr ? 1u : 0u) << "told once at most";
    EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
    sim::Shutdown();
  }

  StartWorld();
  const plat::Handle other = plat::OpenSerialPort(kPort);
  ASSERT_NE(other, plat::kInvalidHandle);
  const plat::Handle driver = StartDriver();
  sim::RunUntil(2000);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  plat::CloseHandle(other);
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 3000));
  sim::Shutdown();
}

// The watcher keeps one change notification at a time, also while it tries a lost port twice a second; one
// that cannot be armed is armed again, and meanwhile the flag is looked at once a second, so a raise is never
// missed.
TEST(SeamTest, TheWatcherKeepsOneNotificationAndNeverGoesDeaf) {
  StartWorld();
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  StartDriver();
  sim::RunUntil(500);
  sim::PullSerialPort(kPort);
  for (std::uint32_t t = 600; t < 6000; t += 100) {
    sim::RunUntil(t);
    ASSERT_LE(sim::ArmedRegKeyChanges(), 1u) << "at " << t;
  }
  sim::PutBackSerialPort(kPort);
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 7000));
  sim::Shutdown();

  StartWorld();
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  sim::FailRegKeyChangeArms(3);
  StartDriver();
  sim::RunUntil(1000);
  ASSERT_TRUE(DriverReads());
  const std::uint64_t wakeUpsBefore = sim::WatchWakeUps("Tolvek");
  sim::RunUntil(5000);
  EXPECT_LE(sim::WatchWakeUps("Tolvek") - wakeUpsBefore, 4u) << "at most one look a second";
  const plat::Handle life = TakeLifeByTest();
  const std::uint32_t raisedAt = sim::Now();
  ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleased, raisedAt + 1500)) << "the raise is seen";
  EXPECT_LE(sim::ArmedRegKeyChanges(), 1u);
  HandBackByTest(life);
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, sim::Now() + 1500));
  sim::Shutdown();
}

// A take-back that finds the port back but refusing its line settings is told with what failed, after the
// same minute as a port that stays gone, and the tries go on.
TEST(SeamTest, ATakeBackThatFailsIsToldWithItsOwnMessage) {
  StartWorld();
  StartDriver();
  sim::RunUntil(500);
  sim::PullSerialPort(kPort);
  sim::RunUntil(1000);
  sim::FailSetLineSettings(kPort, 1000000);
  sim::PutBackSerialPort(kPort);
  sim::RunUntil(62000);
  const std::vector<sim::MessageBoxInfo> boxes = sim::OpenMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Unable to configure the serial port");
  sim::Shutdown();
}

}  // namespace
