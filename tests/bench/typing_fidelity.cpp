// Typing fidelity of the key path on the simulated handheld: English text typed with human timing (the
// keyboard emulator's timing at 30, 50, 80 and 120 wpm, so fast typing rolls over) over many seeds, and how
// many characters arrive right. A measurement, not a test: it prints a table and fails only on bad usage.
//
//   typing_fidelity [--seeds N] [--chars N] [--wpm W,W,...] [TEXT_FILE]
//
// Each seed draws its own timing and its own interleaving of the threads. The text typed is what a window
// would show: the posted characters in order (the press of each posted character message; Enter posts 0d),
// a space for each injected press of the space bar's virtual key, and a Backspace press takes one back. A
// row's "right" is (characters - edit distance) / characters: a lost, an extra and a wrong character each
// count once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kbemu/plan.h"
#include "tools/kbemu/timeline.h"
#include "tools/keytrace/replay.h"

namespace {

struct Alignment {
  int lost = 0;   // in the text, not typed
  int extra = 0;  // typed, not in the text
  int wrong = 0;  // typed in place of another character
};

// The cheapest edit from `want` to `got` (Levenshtein), split by the kind of each edit.
Alignment Align(const std::u32string& want, const std::u32string& got) {
  const std::size_t n = want.size(), m = got.size();
  std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) cost[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      cost[i][j] = std::min(
          {cost[i - 1][j] + 1, cost[i][j - 1] + 1, cost[i - 1][j - 1] + (want[i - 1] == got[j - 1] ? 0 : 1)});
    }
  }
  Alignment a;
  std::size_t i = n, j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (want[i - 1] == got[j - 1] ? 0 : 1)) {
      a.wrong += want[i - 1] == got[j - 1] ? 0 : 1;
      --i;
      --j;
    } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
      ++a.lost;
      --i;
    } else {
      ++a.extra;
      --j;
    }
  }
  return a;
}

// The text a window would show after the trace's posted presses ("<ms> post <vk> 80 <n> <char>") and
// injected key presses ("<ms> key <vk> down") of Space and Backspace.
std::u32string TypedText(const std::string& trace) {
  std::u32string typed;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string at, kind, vk, state, count, ch;
    if (!(words >> at >> kind >> vk >> state)) continue;
    if (kind == "post" && state == "80" && words >> count >> ch) {
      typed.push_back(static_cast<char32_t>(std::stoul(ch, nullptr, 16)));
    } else if (kind == "key" && state == "down" && vk == "20") {
      typed.push_back(U' ');
    } else if (kind == "key" && state == "down" && vk == "08" && !typed.empty()) {
      typed.pop_back();
    }
  }
  return typed;
}

// The share of presses made while another key was still down.
double RolloverShare(const std::vector<kbemu::TimedByte>& sent) {
  int down = 0, presses = 0, rolled = 0;
  for (const kbemu::TimedByte& b : sent) {
    if ((b.byte & kbemu::kBreakBit) == 0) {
      ++presses;
      rolled += down > 0 ? 1 : 0;
      ++down;
    } else {
      --down;
    }
  }
  return presses == 0 ? 0 : 100.0 * rolled / presses;
}

struct Row {
  int wpm = 0;
  int seeds = 0;
  long characters = 0;
  Alignment errors;
  double worst = 100;
  int worstSeed = 0;
  double rollover = 0;
  long simErrors = 0;
};

int Usage() {
  std::fprintf(stderr, "usage: typing_fidelity [--seeds N] [--chars N] [--wpm W,W,...] [TEXT_FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 10;
  long chars = 0;
  std::vector<int> speeds = {30, 50, 80, 120};
  std::string path = NIMBRA_FIDELITY_TEXT;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--seeds" || arg == "--chars" || arg == "--wpm") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--seeds") seeds = std::atoi(value.c_str());
      if (arg == "--chars") chars = std::atol(value.c_str());
      if (arg == "--wpm") {
        speeds.clear();
        std::istringstream list(value);
        std::string item;
        while (std::getline(list, item, ',')) speeds.push_back(std::atoi(item.c_str()));
      }
    } else if (!arg.starts_with("--")) {
      path = arg;
    } else {
      return Usage();
    }
  }
  if (seeds < 1 || speeds.empty() || std::any_of(speeds.begin(), speeds.end(), [](int w) { return w < 1; }))
    return Usage();

  std::ifstream file(path);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (chars > 0 && static_cast<std::size_t>(chars) < text.size())
    text.resize(static_cast<std::size_t>(chars));
  if (text.empty()) {
    std::fprintf(stderr, "typing_fidelity: no text in %s\n", path.c_str());
    return 2;
  }
  const std::u32string want(text.begin(), text.end());  // the passage is ASCII

  std::printf(
      "| wpm | seeds | characters | right | lost | extra | wrong | worst seed | presses rolled over |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (int wpm : speeds) {
    Row row;
    row.wpm = wpm;
    for (int seed = 1; seed <= seeds; ++seed) {
      kbemu::Timing timing;
      timing.wpm = wpm;
      timing.seed = static_cast<std::uint64_t>(seed);
      kbemu::Timeline timeline(timing);
      if (kbemu::Error e = kbemu::AddText(timeline, text)) {
        std::fprintf(stderr, "typing_fidelity: %s\n", e->c_str());
        return 2;
      }
      const std::vector<kbemu::TimedByte> sent = timeline.bytes();
      keytrace::Script script;
      for (const kbemu::TimedByte& b : sent)
        script.events.push_back(
            {static_cast<std::uint32_t>(b.at_ms), keytrace::ScriptEvent::Kind::Send, {b.byte}, u""});
      script.runUntilMs = static_cast<std::uint32_t>(sent.back().at_ms + 2000);
      const keytrace::ReplayResult result = keytrace::Replay(script, static_cast<std::uint64_t>(seed));
      const Alignment a = Align(want, TypedText(result.trace));
      const int errors = a.lost + a.extra + a.wrong;
      const double right = 100.0 * static_cast<double>(static_cast<long>(want.size()) - errors) /
                           static_cast<double>(want.size());
      if (right < row.worst || row.worstSeed == 0) {
        row.worst = right;
        row.worstSeed = seed;
      }
      row.characters += static_cast<long>(want.size());
      row.errors.lost += a.lost;
      row.errors.extra += a.extra;
      row.errors.wrong += a.wrong;
      row.rollover += RolloverShare(sent) / seeds;
      row.simErrors += static_cast<long>(result.simErrors.size());
      ++row.seeds;
    }
    const long errors = row.errors.lost + row.errors.extra + row.errors.wrong;
    std::printf("| %d | %d | %ld | %.2f %% | %d | %d | %d | %d (%.2f %%) | %.0f %% |\n", row.wpm, row.seeds,
                row.characters,
                100.0 * static_cast<double>(row.characters - errors) / static_cast<double>(row.characters),
                row.errors.lost, row.errors.extra, row.errors.wrong, row.worstSeed, row.worst, row.rollover);
    if (row.simErrors != 0)
      std::printf("(%ld problems reported by the simulator at %d wpm)\n", row.simErrors, wpm);
    std::fflush(stdout);
  }
  return 0;
}
