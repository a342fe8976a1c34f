// Seed sweeps over the two moments when threads are ended from outside: the handover flag raised at a random
// moment of typing, and the destroy message at a random moment (also racing a handover). Every run must end
// without deadlock, with no thread ended while it held the key-state lock, the lock free afterwards and no
// key left held.
#include <random>

#include "driver/handover_watch.h"
#include "keypath/key_state.h"
#include "tests/driver/driver_test_support.h"
#include "tests/support/seed_range.h"

namespace {

constexpr std::uint64_t kSeeds = 300;
constexpr std::uint32_t kSwitchPerMille = 500;

// Random bytes, make and break codes alike, in bursts of one or two, at random gaps.
void FeedRandomTyping(std::mt19937_64& rng, std::uint32_t untilMs) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::uint32_t> gap(1, 160);
  for (std::uint32_t t = 60 + gap(rng); t < untilMs; t += gap(rng)) {
    std::vector<std::uint8_t> burst{static_cast<std::uint8_t>(byte(rng))};
    if (rng() % 8 == 0) {
      burst.push_back(static_cast<std::uint8_t>(byte(rng)));
    }
    sim::FeedBytes(kPort, t, burst);
  }
}

// A driver with its handover key present, typed at random until `typingUntilMs`, in a world of this seed.
plat::Handle StartTypedDriver(std::uint64_t seed, std::mt19937_64& rng, std::uint32_t typingUntilMs) {
  StartWorld(seed, kSwitchPerMille);
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  const plat::Handle driver = StartDriver();
  FeedRandomTyping(rng, typingUntilMs);
  return driver;
}

std::string Failures() {
  std::string text =
      KeyStateProblems() + ThreadsEndedWithoutTheLock({g_hWatchThread, g_hOutputThread, g_hReaderThread});
  for (const std::string& error : sim::Errors()) {
    text += error + "; ";
  }
  return text;
}

TEST(DriverSweep, FlagRaisedAtARandomMomentOfTyping) {
  for (std::uint64_t seed : SeedRange(1, kSeeds)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    const plat::Handle driver = StartTypedDriver(seed, rng, 4000);

    const std::uint32_t raiseAt = 100 + static_cast<std::uint32_t>(rng() % 2800);
    sim::RunUntil(raiseAt);
    ASSERT_NE(DriverWindow(), plat::kNoWindow);
    ASSERT_TRUE(sim::PortIsOpen(kPort));
    TakeLifeByTest();
    ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleased, raiseAt + 1500)) << Failures();
    EXPECT_LE(sim::Now() - raiseAt, 50u);
    ASSERT_EQ(Failures(), "");

    sim::RunUntil(4200);
    plat::PostMessage(DriverWindow(), plat::MSG_DESTROY, 0, 0);
    ASSERT_TRUE(sim::RunUntilCondition([driver] { return sim::ProgramEnded(driver); }, 4700)) << Failures();
    EXPECT_EQ(sim::ProgramExitCode(driver), 0);
    ASSERT_EQ(Failures(), "");
    EXPECT_EQ(KeysLeftDown(), "") << "keys the ended output thread left held";
  }
  sim::Shutdown();
}

TEST(DriverSweep, DestroyedAtARandomMoment) {
  for (std::uint64_t seed : SeedRange(1, kSeeds)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    const plat::Handle driver = StartTypedDriver(seed, rng, 3000);

    // Every other run also raises the flag shortly before, so the end may meet the release under way.
    const std::uint32_t destroyAt = 20 + static_cast<std::uint32_t>(rng() % 2500);
    if (seed % 2 == 0) {
      const std::uint32_t raiseAt =
          destroyAt > 1200 ? destroyAt - static_cast<std::uint32_t>(rng() % 1200) : 1;
      sim::RunUntil(raiseAt);
      TakeLifeByTest();
    }
    sim::RunUntil(destroyAt);
    const plat::Window window = DriverWindow();
    ASSERT_NE(window, plat::kNoWindow);
    switch (rng() % 3) {
      case 0:
        plat::PostMessage(window, plat::MSG_DESTROY, 0, 0);
        break;
      case 1:
        plat::PostMessage(window, plat::MSG_COMMAND, plat::ID_OK, 0);
        break;
      default:
        sim::PostUserKey(window, 'Q', true);
        break;
    }
    ASSERT_TRUE(sim::RunUntilCondition([driver] { return sim::ProgramEnded(driver); }, destroyAt + 500))
        << Failures();
    EXPECT_EQ(sim::ProgramExitCode(driver), 0);
    for (plat::Handle thread : {g_hWatchThread, g_hOutputThread, g_hReaderThread}) {
      EXPECT_TRUE(sim::ThreadEnded(thread));
    }
    ASSERT_EQ(Failures(), "");
    EXPECT_EQ(KeysLeftDown(), "") << "keys the ended output thread left held";
  }
  sim::Shutdown();
}

}  // namespace
