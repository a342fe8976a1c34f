#include "tools/kbemu/plan.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace kbemu {
namespace {

std::string Describe(char32_t c) {
  char text[48];
  if (c >= 0x20 && c < 0x7F) {
    std::snprintf(text, sizeof text, "U+%04X '%c'", static_cast<unsigned>(c), static_cast<char>(c));
  } else {
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  }
  return text;
}

// Decodes UTF-8, rejecting malformed, overlong and surrogate sequences.
Error DecodeUtf8(std::string_view text, std::u32string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      return "malformed UTF-8 at byte " + std::to_string(i + 1);
    }
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return "malformed UTF-8 at byte " + std::to_string(i + 1);
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return "malformed UTF-8 at byte " + std::to_string(i + 1);
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return std::nullopt;
}

std::optional<int> ParseMs(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

Error KeyOrError(std::string_view name, std::uint8_t& make) {
  auto code = MakeCodeForName(name);
  if (!code) return "unknown key '" + std::string(name) + "'";
  make = *code;
  return std::nullopt;
}

Error ScriptLine(Timeline& timeline, std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  if (words.empty()) return std::nullopt;
  const std::string_view command = words[0];
  if (command == "text") {
    const std::size_t at = line.find("text") + 4;
    return AddText(timeline, at < line.size() ? line.substr(at + 1) : std::string_view());
  }
  if (command == "bytes") return AddRawBytes(timeline, line.substr(line.find("bytes") + 5));
  if (command == "tap") {
    if (words.size() < 2) return std::string("tap needs at least one key");
    std::vector<std::uint8_t> makes;
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::uint8_t make = 0;
      if (Error e = KeyOrError(words[i], make)) return e;
      makes.push_back(make);
    }
    for (std::uint8_t make : makes) timeline.Tap(make);
    return std::nullopt;
  }
  if (command == "down" || command == "up") {
    if (words.size() != 2) return std::string(command) + " needs exactly one key";
    std::uint8_t make = 0;
    if (Error e = KeyOrError(words[1], make)) return e;
    if (command == "down")
      timeline.Down(make);
    else
      timeline.Up(make);
    return std::nullopt;
  }
  if (command == "hold") {
    if (words.size() != 3) return std::string("hold needs a key and a time in ms");
    std::uint8_t make = 0;
    if (Error e = KeyOrError(words[1], make)) return e;
    auto ms = ParseMs(words[2]);
    if (!ms) return "bad time '" + std::string(words[2]) + "'";
    timeline.Hold(make, *ms);
    return std::nullopt;
  }
  if (command == "wait") {
    auto ms = words.size() == 2 ? ParseMs(words[1]) : std::nullopt;
    if (!ms) return std::string("wait needs one time in ms");
    timeline.Wait(*ms);
    return std::nullopt;
  }
  return "unknown command '" + std::string(command) + "'";
}

}  // namespace

Error AddText(Timeline& timeline, std::string_view utf8) {
  std::u32string chars;
  if (Error e = DecodeUtf8(utf8, chars)) return e;
  std::vector<KeyStroke> strokes;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') continue;
    auto stroke = StrokeForChar(chars[i]);
    if (!stroke) {
      return "cannot type " + Describe(chars[i]) + " (character " + std::to_string(i + 1) +
             "): no key gives it";
    }
    strokes.push_back(*stroke);
  }
  for (KeyStroke stroke : strokes) timeline.Stroke(stroke);
  return std::nullopt;
}

Error AddHeldKey(Timeline& timeline, std::string_view held) {
  const std::size_t colon = held.rfind(':');
  if (colon == std::string_view::npos) return "held key '" + std::string(held) + "' is not KEY:MS";
  std::uint8_t make = 0;
  if (Error e = KeyOrError(held.substr(0, colon), make)) return e;
  auto ms = ParseMs(held.substr(colon + 1));
  if (!ms) return "bad time in held key '" + std::string(held) + "'";
  timeline.Hold(make, *ms);
  return std::nullopt;
}

Error AddRawBytes(Timeline& timeline, std::string_view tokens) {
  struct Step {
    std::uint8_t byte;
    std::optional<int> interval_ms;
  };
  std::vector<Step> steps;
  std::optional<int> interval;
  for (std::string_view word : Words(tokens)) {
    if (word[0] == '+') {
      interval = ParseMs(word.substr(1));
      if (!interval) return "bad interval '" + std::string(word) + "'";
      continue;
    }
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (ec != std::errc() || end != word.data() + word.size() || word.size() > 2) {
      return "bad byte '" + std::string(word) + "' (two hex digits)";
    }
    steps.push_back({static_cast<std::uint8_t>(value), interval});
    interval.reset();
  }
  if (steps.empty()) return std::string("no bytes given");
  for (const Step& step : steps) timeline.Raw(step.byte, step.interval_ms);
  return std::nullopt;
}

Error AddScript(Timeline& timeline, std::string_view script) {
  Timeline trial = timeline;
  int number = 0;
  while (!script.empty()) {
    ++number;
    const std::size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    if (Error e = ScriptLine(trial, line.substr(first))) return "line " + std::to_string(number) + ": " + *e;
  }
  timeline = trial;
  return std::nullopt;
}

}  // namespace kbemu
