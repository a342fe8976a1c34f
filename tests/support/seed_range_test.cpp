// The soak's counts from a world played by hand: what counts as a key lost, a character 0 and a key left
// held, and what is passed over on purpose.
#include "tests/support/seed_range.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// One action at a virtual time. Rows fill the fields by position, so a Post writes {} to step over
// bytes: {K::Post, 16, {}, 0x41, 0x80, 'a'} posts key 0x41 with character 'a' at 16 ms.
struct Step {
  enum class Kind { Arrive, Post, KeyDown, KeyUp, EndThread, ClosePort };
  Kind kind;
  std::uint32_t atMs;
  std::vector<std::uint8_t> bytes = {};  // Arrive
  std::uint32_t vk = 0;                  // Post, KeyDown, KeyUp
  std::uint32_t keyState = 0x80;         // Post
  std::uint32_t ch = 0;                  // Post
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::uint64_t keysLost, zeroChars, keysHeld;
};

using K = Step::Kind;

// Steps stand in order of time, because the test runs the clock forward from one to the next. In
// the burst row two makes arrive and one Post answers, which leaves one key lost; in the repeat
// row the Post comes 390 ms after the make, too late to count for it.
const Case kCases[] = {
    {"a make typed at once", {{K::Arrive, 10, {0x1E}}, {K::Post, 16, {}, 0x41, 0x80, 'a'}}, 0, 0, 0},
    {"a make never typed", {{K::Arrive, 10, {0x1E, 0x9E}}}, 1, 0, 0},
    {"two makes in one burst, one typing",
     {{K::Arrive, 10, {0x1E, 0x30}}, {K::Post, 16, {}, 0x42, 0x80, 'b'}},
     1,
     0,
     0},
    {"a typing long after the make is a repeat, not its first typing",
     {{K::Arrive, 10, {0x1E}}, {K::Post, 400, {}, 0x41, 0x80, 'a'}},
     1,
     0,
     0},
    {"the Shift held around an arrow is not the arrow's typing",
     {{K::Arrive, 10, {0x10}}, {K::KeyDown, 12, {}, 0x10}, {K::KeyUp, 13, {}, 0x10}},
     1,
     0,
     0},
    {"Space and the modifiers are not character keys", {{K::Arrive, 10, {0x39, 0x2A, 0x73}}}, 0, 0, 0},
    {"a make cut off by a thread ended on purpose", {{K::Arrive, 10, {0x1E}}, {K::EndThread, 50}}, 0, 0, 0},
    {"bytes sent to a closed port are lost on the wire",
     {{K::ClosePort, 5}, {K::Arrive, 10, {0x1E}}},
     0,
     0,
     0},
    {"character 0 posted", {{K::Post, 10, {}, 0, 0x80, 0}, {K::Post, 10, {}, 0, 0x20000, 0}}, 0, 2, 0},
    {"the arrows' messages carry character 0 by design",
     {{K::Arrive, 10, {0x48}}, {K::Post, 16, {}, 0x26, 0x80, 0}, {K::Post, 16, {}, 0x26, 0x20000, 0}},
     0,
     0,
     0},
    {"a key left down",
     {{K::KeyDown, 10, {}, 0x10}, {K::KeyDown, 11, {}, 0x41}, {K::KeyUp, 12, {}, 0x41}},
     0,
     0,
     1},
};

TEST(SeedRangeTally, CountsWhatAWorldLeftBehind) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    sim::AddSerialPort(u"COM1:");
    plat::Handle port = plat::OpenSerialPort(u"COM1:");
    ASSERT_NE(port, plat::kInvalidHandle);
    // Sleeps far past the 1000 ms that a row lasts, so it is still there to be terminated by an
    // EndThread step.
    plat::Handle sleeper = sim::StartThread([] { plat::Sleep(100000); });
    for (const Step& step : c.steps) {
      // Bytes are fed before the clock moves, each batch with its own arrival time. In the closed
      // port row they are already due at 10 ms when the port closes at 5.
      if (step.kind == K::Arrive) sim::FeedBytes(u"COM1:", step.atMs, step.bytes);
    }
    for (const Step& step : c.steps) {
      sim::RunUntil(step.atMs);
      // keyState serves twice, as the state of the message and as that of its single character.
      const std::uint32_t states[1] = {step.keyState};
      const std::uint32_t chars[1] = {step.ch};
      switch (step.kind) {
        case K::Arrive:
          break;
        case K::Post:
          plat::PostKeyboardMessage(plat::kTargetSystemChooses, step.vk, step.keyState, 1, states, chars);
          break;
        case K::KeyDown:
          plat::InjectKeyEvent(static_cast<std::uint8_t>(step.vk), 0, plat::KEYEVENT_DOWN, 0);
          break;
        case K::KeyUp:
          plat::InjectKeyEvent(static_cast<std::uint8_t>(step.vk), 0, plat::KEYEVENT_UP, 0);
          break;
        case K::EndThread:
          plat::TerminateThread(sleeper, 2);
          break;
        case K::ClosePort:
          plat::CloseHandle(port);
          break;
      }
    }
    // Runs on well past the last step of any row (400 ms), so an unanswered make has had its time;
    // virtualMs must equal this end.
    sim::RunUntil(1000);
    seed_range::Tally tally;
    seed_range::AddWorld(&tally);
    EXPECT_EQ(tally.keysLost, c.keysLost);
    EXPECT_EQ(tally.zeroChars, c.zeroChars);
    EXPECT_EQ(tally.keysHeld, c.keysHeld);
    EXPECT_EQ(tally.virtualMs, 1000u);
  }
}

// A sweep's range comes from the environment when it is set, and its line names what was run.
TEST(SeedRangeTally, TheEnvironmentChoosesTheSeeds) {
  setenv("NIMBRA_SEED_FIRST", "7", 1);
  setenv("NIMBRA_SEED_COUNT", "3", 1);
  std::vector<std::uint64_t> seeds;
  ::testing::internal::CaptureStdout();
  {
    for (std::uint64_t seed : SeedRange(1, 300)) {
      sim::Options options;
      options.seed = seed;
      sim::Reset(options);
      // The environment overrides the range 1, 300, so three worlds run for 10 ms each, which
      // gives the virtual_ms=30 expected below.
      sim::RunUntil(10);
      seeds.push_back(seed);
    }
  }
  const std::string line = ::testing::internal::GetCapturedStdout();
  // Cleared so that later sweeps in this process get the range they ask for.
  unsetenv("NIMBRA_SEED_FIRST");
  unsetenv("NIMBRA_SEED_COUNT");
  EXPECT_EQ(seeds, (std::vector<std::uint64_t>{7, 8, 9}));
  // The blank after 30 keeps a longer number such as 300 from matching.
  EXPECT_NE(line.find("first=7 count=3 worlds=3 virtual_ms=30 "), std::string::npos) << line;
}

}  // namespace
