// The judge itself, on real runs of the whole system: what it must let pass (a key pressed again in the very
// millisecond its previous press was released; keys that went with a killed program; the driver reading while
// a settings program could not have the port), and the same runs made faulty by hand, which it must catch;
// and keys dropped, with the error sound, by a release that could not wait for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/keytrace/system_judge.h"
#include "tools/keytrace/replay.h"
#include "tools/keytrace/system_replay.h"

namespace {

// `y` pressed at 100, released at 300 and pressed again in the same millisecond, held until 700: the second
// press repeats as a held key (from 550), its release is the one at 700.
constexpr const char* kPressedAgainInTheSameMs =
    "system\nat 100 send 15\nat 300 send 95\nat 300 send 15\nat 700 send 95\nrun 4000\n";
// Six keys read by a driver whose output thread is held up, the driver killed before it types them; a new
// driver then types `g`.
constexpr const char* kKilledWithKeysOwed =
    "system\nat 100 stall output 600\nat 150 send 1e 9e 30 b0 2e ae 20 a0 12 92 21 a1\nat 400 driver kill\n"
    "at 900 driver start\nat 1200 send 22 a2\nrun 5000\n";
// Three keys read by a driver whose output thread is held up for 2.5 s when the settings program starts: the
// release cannot wait that long, and drops them with one error sound.
constexpr const char* kDroppedAtARelease =
    "system\nat 100 stall output 2500\nat 150 send 1e 9e 30 b0 2e ae\nat 300 settings start\nrun 4000\n";
// `y` tapped once.
constexpr const char* kTapped = "system\nat 100 send 15\nat 180 send 95\nrun 4000\n";
// The adapter not yet plugged in when the settings program starts, with no driver running: its page cannot
// open the port, says so and shows the keyboard off; a driver started then reads once the adapter is there.
constexpr const char* kAbsentUnderTheSettingsProgram =
    "system\ndriver none\nat 0 port pull\nat 100 settings start\nat 1200 driver start\nat 1300 port return\n"
    "at 3000 send 15 95\nrun 4000\n";

// 140 taps of `a` while the driver's output thread is held up for 2 s: the record of what is owed takes 128,
// and the reader refuses the rest, each with the error sound as it reads it.
std::string OverflowScript() {
  std::string text = "system\nat 100 stall output 2000\n";
  for (int i = 0; i < 140; ++i) {
    text += "at " + std::to_string(150 + 10 * i) + " send 1e 9e\n";
  }
  return text + "run 4000\n";
}
const std::string kOverflow = OverflowScript();

// Every error sound moved `byMs` later (or, with a negative shift, removed).
void MoveErrorSounds(keytrace::SystemRun* run, int byMs) {
  for (std::size_t i = 0; i < run->effects.size(); ++i) {
    if (run->effects[i].kind != sim::EffectKind::Sound) {
      continue;
    }
    if (byMs < 0) {
      run->effects.erase(run->effects.begin() + static_cast<std::ptrdiff_t>(i));
      run->effectProgram.erase(run->effectProgram.begin() + static_cast<std::ptrdiff_t>(i));
      --i;
    } else {
      run->effects[i].atMs += static_cast<std::uint32_t>(byMs);
    }
  }
}

// The run as if the reader had never taken the `nth` byte it read.
void ForgetRead(keytrace::SystemRun* run, std::size_t nth) {
  ASSERT_LT(nth, run->reads.size());
  run->reads.erase(run->reads.begin() + static_cast<std::ptrdiff_t>(nth));
}

// Another copy of the first typing of `vk`, `afterMs` later: a repeat the program never made.
void AddFakeRepeat(keytrace::SystemRun* run, std::uint32_t vk, std::uint32_t afterMs) {
  for (std::size_t i = 0; i < run->effects.size(); ++i) {
    if (run->effects[i].kind == sim::EffectKind::Post && run->effects[i].vk == vk) {
      const std::size_t pair = i + 1 < run->effects.size() && run->effects[i + 1].vk == vk ? 2 : 1;
      for (std::size_t k = 0; k < pair; ++k) {
        sim::Effect copy = run->effects[i + k];
        copy.atMs += afterMs;
        const auto at = std::find_if(run->effects.begin(), run->effects.end(),
                                     [&](const sim::Effect& e) { return e.atMs > copy.atMs; });
        const auto index = static_cast<std::size_t>(at - run->effects.begin());
        run->effectProgram.insert(run->effectProgram.begin() + static_cast<std::ptrdiff_t>(index),
                                  run->effectProgram[i + k]);
        run->effects.insert(at, copy);
      }
      return;
    }
  }
  FAIL() << "no typing of " << vk;
}

struct Row {
  const char* name;
  const char* script;
  std::function<void(keytrace::SystemRun*)> tamper;  // null: the run as it came
  std::uint64_t judge::Faults::*column;              // null: no fault at all
};

TEST(SystemJudge, PassesSoundRunsAndCatchesTheSameRunsMadeFaulty) {
  const Row rows[] = {
      {"pressed again in the millisecond of its release", kPressedAgainInTheSameMs, nullptr, nullptr},
      {"pressed again, a repeat after the last release", kPressedAgainInTheSameMs,
       [](keytrace::SystemRun* run) { AddFakeRepeat(run, 0x59, 1000); }, &judge::Faults::repeatAfterRelease},
      {"tapped, a repeat after the release", kTapped,
       [](keytrace::SystemRun* run) { AddFakeRepeat(run, 0x59, 250); }, &judge::Faults::repeatAfterRelease},
      {"tapped, its release never read though the driver read on", kTapped,
       [](keytrace::SystemRun* run) { ForgetRead(run, 1); }, &judge::Faults::lost},
      {"the port absent under the settings program: the driver reads", kAbsentUnderTheSettingsProgram,
       nullptr, nullptr},
      {"the same, the settings program's box never shown", kAbsentUnderTheSettingsProgram,
       [](keytrace::SystemRun* run) {
         for (sim::Effect& effect : run->effects) {
           if (effect.kind == sim::EffectKind::MessageBox) {
             effect.kind = sim::EffectKind::Pulse;
           }
         }
       },
       &judge::Faults::silent},
      {"keys refused by a full record, each with its sound", kOverflow.c_str(), nullptr, nullptr},
      {"the same, without the sounds", kOverflow.c_str(),
       [](keytrace::SystemRun* run) { MoveErrorSounds(run, -1); }, &judge::Faults::lost},
      {"the same, the sounds a second after the keys they stand for", kOverflow.c_str(),
       [](keytrace::SystemRun* run) { MoveErrorSounds(run, 1000); }, &judge::Faults::lost},
      {"keys owed by a killed driver", kKilledWithKeysOwed, nullptr, nullptr},
      {"keys dropped at a release, with the error sound", kDroppedAtARelease, nullptr, nullptr},
      {"the same keys dropped without a sound", kDroppedAtARelease,
       [](keytrace::SystemRun* run) { MoveErrorSounds(run, -1); }, &judge::Faults::lost},
      {"the same keys, the driver not killed", kKilledWithKeysOwed,
       [](keytrace::SystemRun* run) {
         for (keytrace::SystemAction& action : run->actions) {
           action.done = action.done && action.action != "kill";
         }
       },
       &judge::Faults::lost},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    keytrace::Script script;
    keytrace::ParseError error;
    ASSERT_TRUE(keytrace::ParseScript(row.script, &script, &error)) << error.message;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      keytrace::SystemRun run = keytrace::RunSystem(script, seed);
      if (row.tamper) {
        row.tamper(&run);
      }
      const judge::Verdict verdict = judge::Judge(run, {3500});
      if (row.column == nullptr) {
        EXPECT_EQ(verdict.faults.Total(), 0u) << "seed " << seed << ": " << verdict.faults.Columns() << "\n"
                                              << verdict.story << run.trace;
      } else {
        EXPECT_GE(verdict.faults.*row.column, 1u) << "seed " << seed << ": " << verdict.faults.Columns();
      }
    }
  }
}

}  // namespace
