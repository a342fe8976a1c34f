// The driver's two ends of the output thread, the shutdown and the handover's release, met at the instant
// the thread types a key that holds another down around it. Both end it under the key-state lock, but it
// types outside that lock, so the end can fall between a press and its release; whatever the instant, no
// key may stay held in the system once the ender is done.
#include <string>
#include <vector>

#include "driver/handover_watch.h"
#include "keypath/key_state.h"
#include "tests/driver/driver_test_support.h"
#include "tests/support/held_around_keys.h"
#include "tests/support/seed_range.h"

namespace {

// The watcher wakes at the change of the flag: a flag raised at 1650 ms is acted on at once, and the shutdown
// is sent at the same instant.
constexpr std::uint32_t kEndAtMs = 1650;
// The output thread polls every 6 ms: makes over the last poll period before the end put the first typing
// at the end's instant in some runs, and a seed sweep varies which thread goes first at each platform call.
constexpr std::uint32_t kFirstMakeAtMs = kEndAtMs - 6;
constexpr std::uint64_t kSeeds = 30;

using sim_checks::HeldAroundCase;
const auto& kKeys = sim_checks::kHeldAroundKeys;

enum class Ender { Shutdown, Handover };

struct EnderCase {
  const char* what;
  Ender ender;
};

const EnderCase kEnders[] = {
    {"shutdown (the destroy message)", Ender::Shutdown},
    {"handover release", Ender::Handover},
};

TEST(OutputEndedMidKey, EveryKeyItPressedIsReleasedAfterTheEnder) {
  for (const EnderCase& ender : kEnders) {
    for (const HeldAroundCase& key : kKeys) {
      SCOPED_TRACE(std::string(ender.what) + ", " + key.what);
      int typed = 0;
      std::string problems;
      for (std::uint64_t seed : SeedRange(1, kSeeds)) {
        for (std::uint32_t makeAt = kFirstMakeAtMs; makeAt <= kEndAtMs; ++makeAt) {
          StartWorld(seed, 700);
          sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
          const plat::Handle driver = StartDriver();
          sim::FeedBytes(kPort, makeAt - 30, {key.modifierBytes[0]});
          sim::FeedBytes(kPort, makeAt - 20, {key.modifierBytes[1]});
          sim::FeedBytes(kPort, makeAt, {key.make});
          if (ender.ender == Ender::Handover) {
            sim::RunUntil(kEndAtMs);
            TakeLifeByTest();
            ASSERT_TRUE(sim::RunUntilCondition(KeyboardReleased, kEndAtMs + 100));
          } else {
            sim::RunUntil(1000);
            const plat::Window window = DriverWindow();
            ASSERT_NE(window, plat::kNoWindow);
            // Another program's thread, so that the message arrives while the driver's threads run.
            sim::StartThread([window] {
              plat::Sleep(kEndAtMs - plat::GetTickCount());
              plat::SendMessage(window, plat::MSG_DESTROY, 0, 0);
            });
            ASSERT_TRUE(
                sim::RunUntilCondition([driver] { return sim::ProgramEnded(driver); }, kEndAtMs + 100));
          }
          sim::RunFor(100);
          for (const sim::Effect& effect : sim::Trace()) {
            if (effect.kind == sim::EffectKind::Key && effect.vk == key.heldVk) {
              ++typed;
              break;
            }
          }
          const std::string unbalanced = UnbalancedKeys();
          if (!unbalanced.empty()) {
            problems += "seed " + std::to_string(seed) + ", make at " + std::to_string(makeAt) + ": " +
                        unbalanced + "\n";
          }
          EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
        }
      }
      EXPECT_EQ(problems, "");
      // Some runs must have typed before the end, or the sweep has missed the instant it is about.
      EXPECT_GT(typed, 0);
    }
  }
  sim::Shutdown();
}

}  // namespace
