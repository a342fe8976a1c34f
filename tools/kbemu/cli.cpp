/*
 * Turns the command line into a list of actions, plays them into one Timeline of timed bytes, then
 * prints that timeline or sends it to the device. Parsing only collects: the timeline is made
 * after the last option, so a timing option also applies to actions given before it. The device
 * path is checked before standard input or a script is read. Output starts once every action has
 * been accepted, so a mistake in the last one means that nothing is sent.
 */
#include "tools/kbemu/cli.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kbemu/plan.h"
#include "tools/kbemu/serial_out.h"

namespace kbemu {
namespace {

// The defaults in brackets are plain text, while the values in force come from Timing; a change to
// one needs the same change to the other.
constexpr const char* kUsage =
    "usage: kbemu [options] DEVICE [TEXT...]\n"
    "       kbemu --dry-run [options] [TEXT...]\n"
    "Plays the folding keyboard: make and break bytes with human timing, written to DEVICE (a\n"
    "pseudo-terminal or serial adapter; /dev/ttyS* is refused).\n"
    "Input, in the order given; TEXT words come last; with no input at all, text is read from stdin:\n"
    "  --text TEXT        type TEXT (UTF-8; letters, digits, punctuation, space, newline, tab, euro, pound)\n"
    "  --hold KEY:MS      press KEY, hold it MS ms, release it (e.g. --hold a:1200)\n"
    "  --bytes 'HH ...'   raw bytes in hex; '+MS' sets the interval before the next byte\n"
    "  --script FILE      a key script ('-' for stdin)\n"
    "  --wait MS          pause\n"
    "Timing (ms):\n"
    "  --press MS (60)  --gap MS (120)  --modifier-gap MS (40)  --jitter MS (15)  --seed N (1)\n"
    "  --wpm N            human timing instead: holds of 116 ms on average, presses at N words\n"
    "                     a minute (5 key presses a word), both spread log-normally, so keys roll over\n"
    "Output:\n"
    "  --dry-run          print '<ms> <hh>' lines instead of writing to a device\n"
    "  --log              print 'sent <hh> <unix-us>' after each write\n"
    "Keys: a-z space enter backspace shift ctrl fn caps up down left right app1-app4 0x00-0x7f\n";

enum class Kind { kText, kHold, kBytes, kScript, kWait };

// One input in the order given. The value stays as typed and is parsed when the action is played,
// except that a wait has already passed ParseInt.
struct Action {
  Kind kind;
  std::string value;
};

// Accepts only a whole decimal number from 0 to 3600000, an hour in ms. "12x" fails because the
// end is not reached, and "" and "-3" fail too. The upper limit also lets callers narrow the
// result to int without loss.
bool ParseInt(std::string_view text, long long& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= 3600000;
}

bool ReadAll(std::FILE* file, std::string& text) {
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // A read of 0 bytes means either the end or an error, and only ferror tells them apart.
  return !std::ferror(file);
}

// "-" reads the stream that was passed in, which stays open because the caller owns it; a named
// file is opened and closed here.
bool ReadFile(const std::string& path, std::FILE* in, std::string& text) {
  if (path == "-") return ReadAll(in, text);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool ok = ReadAll(file, text);
  std::fclose(file);
  return ok;
}

// Returns the exit code for bad usage, so a caller can report and leave in one statement.
int Usage(std::FILE* err, const std::string& message) {
  std::fprintf(err, "kbemu: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int Run(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  Timing timing;
  std::vector<Action> actions;
  std::vector<std::string> positional;
  bool dry_run = false;
  bool log = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, out);
      return 0;
    }
    if (arg == "--dry-run") {
      dry_run = true;
      continue;
    }
    if (arg == "--log") {
      log = true;
      continue;
    }
    // After a bare "--" the rest is positional, which lets text that itself begins with two dashes
    // be typed.
    if (arg == "--") {
      for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
      break;
    }
    if (!arg.starts_with("--")) {
      positional.emplace_back(arg);
      continue;
    }
    // From here on each option takes the next argument, whatever it looks like: "--text --log"
    // types "--log". An unknown option in last place is therefore reported as lacking a value.
    if (i + 1 >= argc) return Usage(err, std::string(arg) + " needs a value");
    const std::string_view value = argv[++i];
    long long number = 0;
    if (arg == "--text")
      actions.push_back({Kind::kText, std::string(value)});
    else if (arg == "--hold")
      actions.push_back({Kind::kHold, std::string(value)});
    else if (arg == "--bytes")
      actions.push_back({Kind::kBytes, std::string(value)});
    else if (arg == "--script")
      actions.push_back({Kind::kScript, std::string(value)});
    else if (arg == "--wait" || arg == "--press" || arg == "--gap" || arg == "--modifier-gap" ||
             arg == "--jitter" || arg == "--seed" || arg == "--wpm") {
      if (!ParseInt(value, number))
        return Usage(err, "bad number '" + std::string(value) + "' for " + std::string(arg));
      if (arg == "--wait")
        actions.push_back({Kind::kWait, std::string(value)});
      else if (arg == "--press")
        timing.press_ms = static_cast<int>(number);
      else if (arg == "--gap")
        timing.gap_ms = static_cast<int>(number);
      else if (arg == "--modifier-gap")
        timing.modifier_gap_ms = static_cast<int>(number);
      else if (arg == "--jitter")
        timing.jitter_ms = static_cast<int>(number);
      else if (arg == "--wpm")
        timing.wpm = static_cast<int>(number);
      else
        timing.seed = static_cast<std::uint64_t>(number);
    } else {
      return Usage(err, "unknown option " + std::string(arg));
    }
  }

  std::string device;
  // Only a real run takes the first positional as its device; in a dry run that word is text like
  // the others.
  if (!dry_run) {
    if (positional.empty()) return Usage(err, "no DEVICE given");
    device = positional.front();
    positional.erase(positional.begin());
    // Refuse before reading any input, so a wrong device is never a half-finished run.
    if (Error e = CheckDevicePath(device)) {
      std::fprintf(err, "kbemu: %s\n", e->c_str());
      return 2;
    }
  }
  // The words become one text with single spaces between them, so "a" "b" types "a b", played
  // after the actions from options.
  if (!positional.empty()) {
    std::string text;
    for (const std::string& word : positional) text += (text.empty() ? "" : " ") + word;
    actions.push_back({Kind::kText, text});
  }
  // Standard input is read only when there is no action at all. An empty --text still counts as
  // one.
  if (actions.empty()) {
    std::string text;
    if (!ReadAll(in, text)) return Usage(err, "cannot read standard input");
    actions.push_back({Kind::kText, text});
  }

  Timeline timeline(timing);
  for (const Action& action : actions) {
    Error e;
    switch (action.kind) {
      case Kind::kText:
        e = AddText(timeline, action.value);
        break;
      case Kind::kHold:
        e = AddHeldKey(timeline, action.value);
        break;
      case Kind::kBytes:
        e = AddRawBytes(timeline, action.value);
        break;
      case Kind::kWait:
        // stoi cannot throw here, because ParseInt has accepted the same string and its range fits
        // an int.
        timeline.Wait(std::stoi(action.value));
        break;
      case Kind::kScript: {
        std::string script;
        if (!ReadFile(action.value, in, script))
          e = "cannot read script " + action.value + ": " + std::strerror(errno);
        else if ((e = AddScript(timeline, script)))
          e = action.value + ": " + *e;
        break;
      }
    }
    // Leaves before the output step, so the bytes already planned from earlier actions are
    // dropped.
    if (e) {
      std::fprintf(err, "kbemu: %s\n", e->c_str());
      return 2;
    }
  }

  if (dry_run) {
    for (const TimedByte& timed : timeline.bytes())
      std::fprintf(out, "%lld %02x\n", static_cast<long long>(timed.at_ms), timed.byte);
    return 0;
  }
  // A failure here returns 1, which sets a device problem apart from the 2 used for bad input.
  if (Error e = SendTimeline(device, timeline.bytes(), log, out)) {
    std::fprintf(err, "kbemu: %s\n", e->c_str());
    return 1;
  }
  return 0;
}

}  // namespace kbemu
