// The settings program's two ends of its output thread, the Settings page's disable and the sheet's
// destruction, met at the instant the thread types a key that holds another down around it. Both end it
// under the key-state lock, but it types outside that lock, so the end can fall between a press and its
// release; whatever the instant, no key may stay held in the system once the ender is done.
#include <string>
#include <vector>

#include "keypath/key_state.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/held_around_keys.h"
#include "tests/support/seed_range.h"

namespace {

// The output thread polls every 6 ms and types a make at its next poll: ends over one poll period after the
// make meet that first typing at its instant in some runs, and a seed sweep varies which thread goes first
// at each platform call. The page does a dozen platform calls before it ends the thread, so only about one
// run in a hundred finds the thread still between a press and its release: hence the many seeds.
constexpr std::uint32_t kPollMs = 6;
constexpr std::uint64_t kSeeds = 60;
constexpr std::uint32_t kSwitchPerMille = 150;

using sim_checks::HeldAroundCase;
const auto& kKeys = sim_checks::kHeldAroundKeys;

struct EnderCase {
  const char* what;
  bool destroySheet;  // else the user clears the Enable Keyboard box
};

const EnderCase kEnders[] = {
    {"the keyboard disabled on the Settings page", false},
    {"the sheet destroyed", true},
};

using OutputEndTest = SettingsTest;

TEST_F(OutputEndTest, EveryKeyItPressedIsReleasedAfterTheEnder) {
  for (const EnderCase& ender : kEnders) {
    for (const HeldAroundCase& key : kKeys) {
      SCOPED_TRACE(std::string(ender.what) + ", " + key.what);
      int typed = 0;
      std::string problems;
      for (std::uint64_t seed : SeedRange(1, kSeeds)) {
        for (std::uint32_t late = 0; late <= kPollMs; ++late) {
          StartWorld(seed, kSwitchPerMille);
          StoreSettings({true, 0, {}, {}});
          const plat::Handle program = StartSettingsProgram();
          ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
          ClickCheckBox(IDC_ENABLE_KEYBOARD);
          ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
          const plat::Handle reader = g_hReaderThread;
          const plat::Handle output = g_hOutputThread;

          const std::uint32_t makeAt = sim::Now() + 100;
          const std::uint32_t endAt = makeAt + late;
          sim::FeedBytes(kPort, makeAt - 30, {key.modifierBytes[0]});
          sim::FeedBytes(kPort, makeAt - 20, {key.modifierBytes[1]});
          sim::FeedBytes(kPort, makeAt, {key.make});
          const plat::Window sheet = SheetWindow();
          // The user's click, or the uninstall hook's message, arrives while the program's threads run.
          sim::StartThread([&ender, endAt, sheet] {
            plat::Sleep(endAt - plat::GetTickCount());
            if (ender.destroySheet) {
              plat::SendMessage(sheet, plat::MSG_DESTROY, 0, 0);
            } else {
              ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
            }
          });
          if (ender.destroySheet) {
            ASSERT_TRUE(
                sim::RunUntilCondition([program] { return sim::ProgramEnded(program); }, endAt + 500));
          } else {
            ASSERT_TRUE(sim::RunUntilCondition([reader, output] { return ReaderStopped(reader, output); },
                                               endAt + 500));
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
            problems += "seed " + std::to_string(seed) + ", end " + std::to_string(late) +
                        " ms after the make: " + unbalanced + "\n";
          }
          EXPECT_EQ(SimErrors(), "");
        }
      }
      EXPECT_EQ(problems, "");
      // Some runs must have typed before the end, or the sweep has missed the instant it is about.
      EXPECT_GT(typed, 0);
    }
  }
}

}  // namespace
