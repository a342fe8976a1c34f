// Runs every case under cases/: a keytrace script, a line "---", and the exact trace it must print. A case
// may hold several scripts, each ended by a line "===" but the last: different ways to the same trace, each
// of which must print it. Each script is replayed with several scheduler seeds; the cases are timed so that
// no byte arrives at the very moment the output thread wakes, and so every seed must print the same trace.
//
// To see a case's trace: keytrace <(sed '/^---$/,$d' cases/NAME.t)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/keytrace/known_faults.h"
#include "tools/keytrace/replay.h"

namespace {

constexpr int kSeeds = 8;
constexpr int kSystemSeeds = 16;

struct Case {
  std::vector<std::string> scripts;
  std::string expected;
};

bool LoadCase(const std::string& path, Case* c, std::string* problem) {
  std::ifstream in(path);
  if (!in) {
    *problem = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  std::size_t split = all.find("\n---\n");
  if (split == std::string::npos) {
    *problem = path + ": no '---' line between script and trace";
    return false;
  }
  const std::string scripts = all.substr(0, split + 1);
  for (std::size_t from = 0; from < scripts.size();) {
    std::size_t end = scripts.find("\n===\n", from);
    end = end == std::string::npos ? scripts.size() : end + 1;
    c->scripts.push_back(scripts.substr(from, end - from));
    from = end == scripts.size() ? end : end + 4;
  }
  c->expected = all.substr(split + 5);
  return true;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(KEYTRACE_CASES_DIR)) {
    if (entry.path().extension() == ".t") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether a trace line is as expected. An expected line may give its time as a range, "4000..6000 reads
// settings", where the product may choose the moment within a bound (a port's return noticed within 2 s).
bool LineMatches(const std::string& expected, const std::string& actual) {
  const std::size_t range = expected.find("..");
  const std::size_t space = expected.find(' ');
  if (range == std::string::npos || space == std::string::npos || range > space) {
    return expected == actual;
  }
  const std::size_t actualSpace = actual.find(' ');
  if (actualSpace == std::string::npos || expected.substr(space) != actual.substr(actualSpace)) {
    return false;
  }
  const unsigned long low = std::stoul(expected.substr(0, range));
  const unsigned long high = std::stoul(expected.substr(range + 2, space - range - 2));
  const unsigned long at = std::stoul(actual.substr(0, actualSpace));
  return low <= at && at <= high;
}

// A readable difference: the first lines where the two traces part; "" when they match.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string le, la;
  int line = 0;
  while (true) {
    bool he = static_cast<bool>(std::getline(e, le));
    bool ha = static_cast<bool>(std::getline(a, la));
    ++line;
    if (!he && !ha) return "";
    if (!he || !ha || !LineMatches(le, la)) {
      return "line " + std::to_string(line) + ": expected '" + (he ? le : "<end>") + "', got '" +
             (ha ? la : "<end>") + "'";
    }
  }
}

class KeytraceCase : public ::testing::TestWithParam<std::string> {};

TEST_P(KeytraceCase, PrintsTheExpectedTraceForEverySeed) {
  if (known_faults::Skip(GetParam())) {
    GTEST_SKIP() << known_faults::Reason(GetParam());
  }
  Case c;
  std::string problem;
  ASSERT_TRUE(LoadCase(std::string(KEYTRACE_CASES_DIR) + "/" + GetParam() + ".t", &c, &problem)) << problem;
  for (std::size_t n = 0; n < c.scripts.size(); ++n) {
    SCOPED_TRACE("script " + std::to_string(n + 1) + " of " + std::to_string(c.scripts.size()));
    keytrace::Script script;
    keytrace::ParseError error;
    ASSERT_TRUE(keytrace::ParseScript(c.scripts[n], &script, &error))
        << "line " << error.line << ": " << error.message;
    // The whole system has more threads to interleave: more seeds.
    const int seeds = script.system ? kSystemSeeds : kSeeds;
    for (int seed = 1; seed <= seeds; ++seed) {
      keytrace::ReplayResult result = keytrace::Replay(script, static_cast<std::uint64_t>(seed));
      EXPECT_TRUE(result.simErrors.empty()) << "seed " << seed << ": " << result.simErrors.front();
      const std::string difference = FirstDifference(c.expected, result.trace);
      ASSERT_EQ(difference, "") << "seed " << seed << "\nwhole trace:\n" << result.trace;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeytraceCase, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
