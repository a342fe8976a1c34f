// A key released just before a repeat is due, while the machine or one of the two threads is held up for any
// length around it: the release is read before the repeat, so the key is typed no more than it was held. A
// hiccup of a few milliseconds matters as much as one of hundreds; neither thread's stall may count as
// holding time, and the output thread's own stall never eats into its patience with the reader.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/seed_range.h"
#include "tools/keytrace/replay.h"

namespace {

struct HiccupCase {
  const char* name;
  std::string script;
  int typed;  // how often 'a' must be typed
};

// The first repeat is due at 350 ms (press at 100, delay 250), the second at 500, the third at 650.
HiccupCase StallAllAroundTheFirstDeadline(std::uint32_t stallMs) {
  return {"stall all around the first deadline",
          "at 100 send 1e\nat 340 stall all " + std::to_string(stallMs) + "\nat 348 send 9e\nrun 1300\n", 1};
}

std::string Named(const HiccupCase& c, std::uint32_t stallMs) {
  return std::string(c.name) + " (" + std::to_string(stallMs) + " ms)";
}

int TypedA(const std::string& trace) {
  std::istringstream lines(trace);
  std::string line;
  int typed = 0;
  while (std::getline(lines, line)) {
    // "<ms> post <vk> <state> <n> <char>": the press of 'a' (the release carries state 20000).
    if (line.find(" post 41 80 1 61") != std::string::npos) {
      ++typed;
    }
  }
  return typed;
}

void ExpectTypedOverSeeds(const HiccupCase& c, const std::string& label) {
  keytrace::Script script;
  keytrace::ParseError error;
  ASSERT_TRUE(keytrace::ParseScript(c.script, &script, &error)) << label << ": " << error.message;
  for (std::uint64_t seed : SeedRange(1, 100)) {
    const keytrace::ReplayResult result = keytrace::Replay(script, seed);
    ASSERT_EQ(TypedA(result.trace), c.typed) << label << ", seed " << seed << "\n" << result.trace;
    ASSERT_TRUE(result.simErrors.empty()) << label << ", seed " << seed;
  }
}

TEST(Hiccup, AStallOfAnyLengthAroundTheFirstDeadlineNeverTypesAReleasedKeyAgain) {
  for (std::uint32_t stallMs : {1u, 2u, 5u, 10u, 20u, 39u, 40u, 41u, 60u, 100u, 300u, 600u}) {
    const HiccupCase c = StallAllAroundTheFirstDeadline(stallMs);
    ExpectTypedOverSeeds(c, Named(c, stallMs));
  }
}

TEST(Hiccup, AReleaseJustBeforeALaterRepeatIsRead) {
  const HiccupCase cases[] = {
      {"stall all 20 at the third deadline",
       "at 100 send 1e\nat 646 stall all 20\nat 648 send 9e\nrun 1300\n", 3},
      {"stall all 5 at the third deadline", "at 100 send 1e\nat 646 stall all 5\nat 648 send 9e\nrun 1300\n",
       3},
      {"stall reader 30 at the second deadline",
       "at 100 send 1e\nat 490 stall reader 30\nat 495 send 9e\nrun 1300\n", 2},
      {"stall output 40 at the second deadline",
       "at 100 send 1e\nat 497 stall output 40\nat 498 send 9e\nrun 1300\n", 2},
  };
  for (const HiccupCase& c : cases) {
    ExpectTypedOverSeeds(c, c.name);
  }
}

// The reader held up longer than the output thread, the release waiting in the port: the output thread's own
// stall is not time spent waiting for the reader, so its patience starts only when it runs again.
TEST(Hiccup, TheOutputThreadsOwnStallIsNotCountedAsWaitingForTheReader) {
  for (std::uint32_t outputStallAt : {348u, 350u, 352u, 360u}) {
    const HiccupCase c{"reader held past the output thread's stall",
                       "at 101 send 1e\nat 340 stall reader 542\nat 345 send 9e\nat " +
                           std::to_string(outputStallAt) + " stall output 480\nrun 1300\n",
                       1};
    ExpectTypedOverSeeds(c, Named(c, outputStallAt));
  }
}

}  // namespace
