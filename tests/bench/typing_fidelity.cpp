// Typing fidelity of the key path on the simulated handheld: text typed with human timing (the keyboard
// emulator's timing at 30, 50, 80 and 120 wpm, so fast typing rolls over) over many seeds, and how much of it
// arrives right, in order. A measurement, not a test: it prints a table and fails only on bad usage.
//
//   typing_fidelity [--seeds N] [--chars N] [--wpm W,W,...] [--only english|form] [--idle-only]
//                   [--form KEY_SCRIPT] [TEXT_FILE]
//
// Two texts: English prose (TEXT_FILE, tests/bench/english.txt) and a form being filled in (a kbemu key
// script, tests/bench/form.kbs: words, Tab, selections with Shift held and the arrows, forward delete, the
// application keys, the Windows-key chord). Each is typed with the program idle, and again with the whole
// program (reader and output thread) kept from running for 100 to 500 ms every 2 to 5 s, as on a loaded
// machine. Each seed draws its own timing, its own stalls and its own interleaving of the threads.
//
// The text typed is what a window would get, in order: the posted characters (the press of each posted
// character message; Enter posts 0d, Tab 09), a space for each injected press of the space bar's virtual key,
// a Backspace press takes one back, and each action of the form is one symbol (a selection step an arrow,
// forward delete, an application key, the Windows key). A row's "right" is (symbols - edit distance) /
// symbols: a lost, an extra, a wrong and a misplaced symbol each count, so 100 % is everything once and in
// order.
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

// One symbol for each action of the form, outside the characters of either text.
constexpr char32_t kSelectLeft = U'\u2190', kSelectUp = U'\u2191', kSelectRight = U'\u2192',
                   kSelectDown = U'\u2193', kForwardDelete = U'\u2326', kWindowsKey = U'\u229E',
                   kAppKey1 = U'\u2460';  // to U+2463 for the fourth

// The text a window would get from the trace's posted presses ("<ms> post <vk> 80 <n> <char>"), the shifted
// up and down arrows ("post 26 2000080 ..."), and the injected key presses ("<ms> key <vk> down") of Space,
// Backspace, the shifted left and right arrows, Delete and the Windows key (alone, or with an application
// button after it).
std::u32string TypedText(const std::string& trace) {
  std::u32string typed;
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    std::string at, kind, vk, state, count, ch;
    if (!(words >> at >> kind >> vk >> state)) continue;
    if (kind == "post" && state == "80" && words >> count >> ch && count == "1") {
      typed.push_back(static_cast<char32_t>(std::stoul(ch, nullptr, 16)));
    } else if (kind == "post" && state == "2000080") {
      typed.push_back(vk == "26" ? kSelectUp : kSelectDown);
    } else if (kind == "key" && state == "down") {
      if (vk == "20") typed.push_back(U' ');
      if (vk == "08" && !typed.empty()) typed.pop_back();
      if (vk == "25") typed.push_back(kSelectLeft);
      if (vk == "27") typed.push_back(kSelectRight);
      if (vk == "2e") typed.push_back(kForwardDelete);
      if (vk == "5b") {
        std::istringstream next(i + 1 < lines.size() ? lines[i + 1] : "");
        std::string nat, nkind, nvk, nstate;
        const bool app = next >> nat >> nkind >> nvk >> nstate && nkind == "key" && nstate == "down" &&
                         nvk.size() == 2 && nvk[0] == 'c' && nvk[1] >= '1' && nvk[1] <= '4';
        typed.push_back(app ? static_cast<char32_t>(kAppKey1 + (nvk[1] - '1')) : kWindowsKey);
      }
    }
  }
  return typed;
}

// What the form's key script must type, symbol by symbol. It knows the few commands the form uses: text,
// tap (Fn then Enter is Tab, Fn then Backspace a forward delete, an arrow while Shift is down a selection
// step, app1 to app4 their button), down and up of Shift and Fn (Fn down while Shift is down: the Windows
// key). False, with the line, for anything else.
bool ExpectedOfForm(const std::string& script, std::u32string* want, std::string* problem) {
  std::istringstream in(script);
  bool shiftDown = false, fnLatched = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "text") {
      for (char c : line.substr(5)) want->push_back(static_cast<char32_t>(c));
      continue;
    }
    std::vector<std::string> keys;
    for (std::string key; words >> key;) keys.push_back(key);
    bool known = !keys.empty();
    for (const std::string& key : keys) {
      if (command == "down" || command == "up") {
        if (key == "shift") {
          shiftDown = command == "down";
        } else if (key == "fn" && command == "down" && shiftDown) {
          want->push_back(kWindowsKey);
        } else if (key != "fn") {
          known = false;
        }
      } else if (command == "tap") {
        if (key == "fn") {
          fnLatched = true;
          continue;
        }
        if (fnLatched && key == "enter") {
          want->push_back(U'\t');
        } else if (fnLatched && key == "backspace") {
          want->push_back(kForwardDelete);
        } else if (shiftDown && (key == "left" || key == "right" || key == "up" || key == "down")) {
          want->push_back(key == "left"    ? kSelectLeft
                          : key == "right" ? kSelectRight
                          : key == "up"    ? kSelectUp
                                           : kSelectDown);
        } else if (key.size() == 4 && key.starts_with("app") && key[3] >= '1' && key[3] <= '4') {
          want->push_back(static_cast<char32_t>(kAppKey1 + (key[3] - '1')));
        } else {
          known = false;
        }
        fnLatched = false;
      } else {
        known = false;
      }
    }
    if (!known) {
      *problem = "line " + std::to_string(number) + ": not a command the form's measure knows: " + line;
      return false;
    }
  }
  return true;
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

struct Text {
  const char* name;
  bool keyScript;       // a kbemu key script, not plain text
  std::string content;  // what the emulator is given
  std::u32string want;  // what the window must get
};

// The whole program kept from running for 100 to 500 ms every 2 to 5 s, from a generator of its own.
void AddStalls(keytrace::Script* script, std::uint32_t seed) {
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
  auto next = [&state](std::uint32_t lo, std::uint32_t hi) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + static_cast<std::uint32_t>((state >> 33) % (hi - lo + 1));
  };
  for (std::uint32_t at = next(50, 2000); at < script->runUntilMs; at += next(2000, 5000)) {
    keytrace::ScriptEvent stall;
    stall.kind = keytrace::ScriptEvent::Kind::Stall;
    stall.stalled = keytrace::ScriptEvent::Stalled::All;
    stall.atMs = at;
    stall.forMs = next(100, 500);
    script->events.push_back(stall);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: typing_fidelity [--seeds N] [--chars N] [--wpm W,W,...] [--only english|form] "
               "[--idle-only] [--form KEY_SCRIPT] [TEXT_FILE]\n");
  return 2;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 10;
  long chars = 0;
  std::vector<int> speeds = {30, 50, 80, 120};
  std::string path = NIMBRA_FIDELITY_TEXT;
  std::string formPath = NIMBRA_FIDELITY_FORM;
  std::string only;
  bool idleOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--seeds" || arg == "--chars" || arg == "--wpm" || arg == "--only" || arg == "--form") &&
        i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--seeds") seeds = std::atoi(value.c_str());
      if (arg == "--chars") chars = std::atol(value.c_str());
      if (arg == "--only") only = value;
      if (arg == "--form") formPath = value;
      if (arg == "--wpm") {
        speeds.clear();
        std::istringstream list(value);
        std::string item;
        while (std::getline(list, item, ',')) speeds.push_back(std::atoi(item.c_str()));
      }
    } else if (arg == "--idle-only") {
      idleOnly = true;
    } else if (!arg.starts_with("--")) {
      path = arg;
    } else {
      return Usage();
    }
  }
  if (seeds < 1 || speeds.empty() || std::any_of(speeds.begin(), speeds.end(), [](int w) { return w < 1; }) ||
      (!only.empty() && only != "english" && only != "form"))
    return Usage();

  std::vector<Text> texts;
  if (only != "form") {
    std::string text = ReadAll(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (chars > 0 && static_cast<std::size_t>(chars) < text.size())
      text.resize(static_cast<std::size_t>(chars));
    if (text.empty()) {
      std::fprintf(stderr, "typing_fidelity: no text in %s\n", path.c_str());
      return 2;
    }
    texts.push_back(
        {"English", false, text, std::u32string(text.begin(), text.end())});  // the passage is ASCII
  }
  if (only != "english") {
    Text form{"form", true, ReadAll(formPath), {}};
    std::string problem;
    if (form.content.empty() || !ExpectedOfForm(form.content, &form.want, &problem) || form.want.empty()) {
      std::fprintf(stderr, "typing_fidelity: %s: %s\n", formPath.c_str(),
                   problem.empty() ? "no form" : problem.c_str());
      return 2;
    }
    texts.push_back(form);
  }

  std::printf(
      "| text | program | wpm | seeds | symbols | right | lost | extra | wrong | worst seed | presses rolled "
      "over |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Text& text : texts) {
    for (const bool stalled : {false, true}) {
      if (stalled && idleOnly) continue;
      for (int wpm : speeds) {
        Row row;
        row.wpm = wpm;
        for (int seed = 1; seed <= seeds; ++seed) {
          kbemu::Timing timing;
          timing.wpm = wpm;
          timing.seed = static_cast<std::uint64_t>(seed);
          kbemu::Timeline timeline(timing);
          if (kbemu::Error e = text.keyScript ? kbemu::AddScript(timeline, text.content)
                                              : kbemu::AddText(timeline, text.content)) {
            std::fprintf(stderr, "typing_fidelity: %s\n", e->c_str());
            return 2;
          }
          const std::vector<kbemu::TimedByte> sent = timeline.bytes();
          keytrace::Script script;
          for (const kbemu::TimedByte& b : sent)
            script.events.push_back(
                {static_cast<std::uint32_t>(b.at_ms), keytrace::ScriptEvent::Kind::Send, {b.byte}, u""});
          script.runUntilMs = static_cast<std::uint32_t>(sent.back().at_ms + 2000);
          if (stalled)
            AddStalls(&script, static_cast<std::uint32_t>(seed) * 1000 + static_cast<std::uint32_t>(wpm));
          const keytrace::ReplayResult result = keytrace::Replay(script, static_cast<std::uint64_t>(seed));
          const Alignment a = Align(text.want, TypedText(result.trace));
          const int errors = a.lost + a.extra + a.wrong;
          const double right = 100.0 * static_cast<double>(static_cast<long>(text.want.size()) - errors) /
                               static_cast<double>(text.want.size());
          if (right < row.worst || row.worstSeed == 0) {
            row.worst = right;
            row.worstSeed = seed;
          }
          row.characters += static_cast<long>(text.want.size());
          row.errors.lost += a.lost;
          row.errors.extra += a.extra;
          row.errors.wrong += a.wrong;
          row.rollover += RolloverShare(sent) / seeds;
          row.simErrors += static_cast<long>(result.simErrors.size());
          ++row.seeds;
        }
        const long errors = row.errors.lost + row.errors.extra + row.errors.wrong;
        std::printf(
            "| %s | %s | %d | %d | %ld | %.2f %% | %d | %d | %d | %d (%.2f %%) | %.0f %% |\n", text.name,
            stalled ? "stalled 100-500 ms every 2-5 s" : "idle", row.wpm, row.seeds, row.characters,
            100.0 * static_cast<double>(row.characters - errors) / static_cast<double>(row.characters),
            row.errors.lost, row.errors.extra, row.errors.wrong, row.worstSeed, row.worst, row.rollover);
        if (row.simErrors != 0)
          std::printf("(%ld problems reported by the simulator at %d wpm)\n", row.simErrors, wpm);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
