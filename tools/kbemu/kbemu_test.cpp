/*
 * Tests the path from text, held keys, raw bytes and scripts to timed bytes, and then the command
 * line around it. A press is a make code and its release is the same code with the top bit set,
 * such as 1E and 9E, and the expected byte lists are built on that. Most planning tests use
 * Steady(), which has no jitter, so that times can be compared exactly. The command line tests
 * call Run in this process through RunCli, with temporary files as its streams, and one of them
 * reads the bytes back from a pseudo-terminal.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "keypath/key_map.h"
#include "tools/kbemu/cli.h"
#include "tools/kbemu/key_strokes.h"
#include "tools/kbemu/plan.h"
#include "tools/kbemu/serial_out.h"
#include "tools/kbemu/timeline.h"

namespace kbemu {
namespace {

// The three intervals differ, so a time in an expected list shows which of them was applied.
Timing Steady() {
  Timing timing;
  timing.press_ms = 50;
  timing.gap_ms = 100;
  timing.modifier_gap_ms = 30;
  timing.jitter_ms = 0;
  return timing;
}

std::vector<std::uint8_t> BytesOf(const Timeline& timeline) {
  std::vector<std::uint8_t> bytes;
  for (const TimedByte& timed : timeline.bytes()) bytes.push_back(timed.byte);
  return bytes;
}

// Types with the steady timing and returns only the bytes. The error is read only when the
// expectation fails, which is when it holds a message.
std::vector<std::uint8_t> TypeText(std::string_view text) {
  Timeline timeline(Steady());
  Error e = AddText(timeline, text);
  EXPECT_FALSE(e) << *e;
  return BytesOf(timeline);
}

// A text in UTF-8 and the full run of bytes it must produce, releases included.
struct TextCase {
  const char* text;
  std::vector<std::uint8_t> bytes;
};

// The last case shows that a modifier serves one character: in "Hi!" Shift (2A AA) comes before H,
// nothing before i, and Fn (73 F3) before the exclamation mark.
TEST(KbemuText, TypesEachCharacterWithTheKeysOfTheLayout) {
  const std::vector<TextCase> cases = {
      {"a", {0x1E, 0x9E}},
      {"A", {0x2A, 0xAA, 0x1E, 0x9E}},  // one-shot Shift, released before the letter
      {"1", {0x73, 0xF3, 0x10, 0x90}},  // one-shot Fn
      {" ", {0x39, 0xB9}},
      {"\n", {0x1C, 0x9C}},
      {"\r\n", {0x1C, 0x9C}},  // one Enter, not two
      {"\b", {0x0E, 0x8E}},
      {"\t", {0x73, 0xF3, 0x1C, 0x9C}},  // Fn, Enter is the Tab key
      {"%", {0x73, 0xF3, 0x4B, 0xCB}},   // Fn on Left, not the arrow whose key code is 0x25
      {"(", {0x73, 0xF3, 0x2D, 0xAD}},   // Fn on x, not Down (key code 0x28)
      {"_", {0x73, 0xF3, 0x48, 0xC8}},
      {"\\", {0x73, 0xF3, 0x4D, 0xCD}},
      {"\xE2\x82\xAC", {0x73, 0xF3, 0x50, 0xD0}},  // euro sign: Fn on Down
      {"\xC2\xA3", {0x1D, 0x9D, 0x14, 0x94}},      // pound sign: one-shot Ctrl on t
      {"Hi!", {0x2A, 0xAA, 0x23, 0xA3, 0x17, 0x97, 0x73, 0xF3, 0x30, 0xB0}},
  };
  for (const TextCase& c : cases) EXPECT_EQ(TypeText(c.text), c.bytes) << "text: " << c.text;
}

// The reverse map must agree with the decoder's own lookup: the key pressed under the layer that the
// one-shot modifier selects types exactly the character asked for.
TEST(KbemuText, EveryTypeableCharacterIsWhatTheTableTypes) {
  // Gathers the characters that have a stroke, in code order, for the comparison with the full
  // list at the end.
  std::string typeable;
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    auto stroke = StrokeForChar(c);
    if (!stroke) continue;
    typeable += static_cast<char>(c);
    // A stroke without a prefix is typed on the plain layer; otherwise the prefix key names the
    // layer to look in.
    const std::uint32_t layer = stroke->prefix == SCAN_SHIFT  ? LAYER_SHIFT
                                : stroke->prefix == SCAN_FN   ? LAYER_FN
                                : stroke->prefix == SCAN_CTRL ? LAYER_CTRL
                                                              : LAYER_PLAIN;
    const KeyMapEntry* row = LookupKeyMap(stroke->make, layer);
    ASSERT_NE(row, nullptr) << "char " << static_cast<char>(c);
    // The space's row is recognised by its output code, whereas the other rows carry the character
    // itself.
    if (c == U' ')
      EXPECT_EQ(row->wOutCode, OUT_VK_SPACE);
    else
      EXPECT_EQ(row->wCode, c) << "char " << static_cast<char>(c);
  }
  // Characters without a stroke were skipped above, so this list is what catches one that got
  // lost. It also catches one that became typeable without the test being told.
  EXPECT_EQ(typeable, " !\"$%'()*+,-./0123456789:=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_abcdefghijklmnopqrstuvwxyz");
}

// Positions count from 1, but in different units: an untypeable character is counted in
// characters, malformed UTF-8 in bytes. In each case with good letters first, those letters must
// not be planned either.
TEST(KbemuText, UntypeableOrMalformedTextIsRefusedWhole) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"ab\xC3\xA4", "cannot type U+00E4 (character 3)"},
      {"a;b", "cannot type U+003B ';' (character 2)"},
      {"ab\xC3", "malformed UTF-8 at byte 3"},
      {"\xC0\xAF", "malformed UTF-8 at byte 1"},      // overlong '/'
      {"\xED\xA0\x80", "malformed UTF-8 at byte 1"},  // surrogate
  };
  for (const auto& [text, message] : cases) {
    Timeline timeline(Steady());
    Error e = AddText(timeline, text);
    ASSERT_TRUE(e) << text;
    EXPECT_NE(e->find(message), std::string::npos) << *e;
    EXPECT_TRUE(timeline.bytes().empty()) << "nothing may be sent from a refused text";
  }
}

// Traced for "aB": a is down at 0 and up at 50, the press time. The gap of 100 puts Shift at 150,
// up at 200. The modifier gap of 30 puts b at 230, up at 280.
TEST(KbemuTiming, TransitionsFollowPressGapAndModifierGap) {
  Timeline timeline(Steady());
  ASSERT_FALSE(AddText(timeline, "aB"));
  const std::vector<TimedByte> expected = {{0, 0x1E},   {50, 0x9E},  {150, 0x2A},
                                           {200, 0xAA}, {230, 0x30}, {280, 0xB0}};
  EXPECT_EQ(timeline.bytes(), expected);
}

// The same seed must repeat the times exactly and another seed must change them, while no interval
// strays more than 20 ms from its base.
TEST(KbemuTiming, JitterIsSeededBoundedAndKeepsOrder) {
  auto run = [](std::uint64_t seed) {
    Timing timing = Steady();
    timing.jitter_ms = 20;
    timing.seed = seed;
    Timeline timeline(timing);
    EXPECT_FALSE(AddText(timeline, "the quick brown fox"));
    return timeline.bytes();
  };
  const std::vector<TimedByte> first = run(7);
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first, run(8));
  for (std::size_t i = 1; i < first.size(); ++i) {
    const std::int64_t interval = first[i].at_ms - first[i - 1].at_ms;
    // The interval after a make code is a hold, 30 to 70 ms here; after a break code it is a gap,
    // 80 to 120 ms. Both lower bounds are above zero, so the order of the bytes is checked as
    // well.
    const bool after_make = (first[i - 1].byte & kBreakBit) == 0;
    const int base = after_make ? 50 : 100;  // no modifiers in this text
    EXPECT_GE(interval, base - 20);
    EXPECT_LE(interval, base + 20);
  }
}

// Human timing: holds and press intervals as measured typists make them, so fast typing rolls over; yet a
// key never goes down while it is down, and the line never carries two transitions within one byte's time.
TEST(KbemuTiming, HumanTimingRollsOverButKeepsEveryKeyWhole) {
  const std::string text =
      "the little bell rang all week, and still nobody came to see who needed the old keys. "
      "Soon a letter arrived: we shall meet at noon, too soon for all of us!";
  // One slow and one fast speed. With five presses a word, 30 wpm is a press every 400 ms on
  // average and 120 wpm one every 100 ms. The second is shorter than the average hold of 116 ms,
  // so keys must overlap there.
  for (int wpm : {30, 120}) {
    Timing timing;
    timing.wpm = wpm;
    timing.seed = 3;
    Timeline timeline(timing);
    ASSERT_FALSE(AddText(timeline, text));
    const std::vector<TimedByte> sent = timeline.bytes();
    // When each key went down, or -1 while it is up. There are 128 places because the top bit of a
    // byte marks the release.
    std::int64_t down_at[128];
    std::fill(std::begin(down_at), std::end(down_at), -1);
    int presses = 0, rollovers = 0, keys_down = 0;
    double held_ms = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (i > 0) {
        // Even bytes of different keys must keep this distance, since rolling over could otherwise
        // put two on the line at once.
        EXPECT_GE(sent[i].at_ms - sent[i - 1].at_ms, kLineByteMs) << wpm << " wpm, byte " << i;
      }
      const std::size_t key = sent[i].byte & 0x7F;
      if ((sent[i].byte & kBreakBit) == 0) {
        ASSERT_EQ(down_at[key], -1) << "key " << key << " pressed again while down, byte " << i;
        down_at[key] = sent[i].at_ms;
        // Looked at before this press is counted, so it adds one only when another key is still
        // down.
        rollovers += keys_down > 0;
        ++keys_down;
        ++presses;
      } else {
        ASSERT_NE(down_at[key], -1) << "key " << key << " released while up, byte " << i;
        held_ms += static_cast<double>(sent[i].at_ms - down_at[key]);
        down_at[key] = -1;
        --keys_down;
      }
    }
    // Each press found its release before the text ended; a key left down would spoil the mean
    // hold below.
    EXPECT_EQ(keys_down, 0);
    EXPECT_NEAR(held_ms / presses, kHumanHoldMeanMs, 15) << wpm << " wpm";
    const double minutes = static_cast<double>(sent.back().at_ms) / 60000.0;
    // Turns presses back into words a minute from the time of the last byte, and allows 15 percent
    // either way: 102 to 138 for 120 wpm.
    EXPECT_NEAR(presses / 5.0 / minutes, wpm, wpm * 0.15);
    if (wpm == 120) {
      EXPECT_GT(rollovers, presses / 4) << "at 120 wpm many presses come before the last release";
    } else {
      EXPECT_LT(rollovers, presses / 10);
    }
    // A new Timeline from the same Timing must start the random sequence over, so the two runs can
    // be compared byte for byte.
    Timeline again(timing);
    ASSERT_FALSE(AddText(again, text));
    EXPECT_EQ(again.bytes(), sent) << "the same seed gives the same timing";
  }
}

// The hold time replaces the press time, so a is released at 1200, and the gap of 100 puts 2a at
// 1300. A raw byte without "+MS" follows after the same gap, even when the byte before it was a
// press: aa comes at 1400. "+0" then puts 1e at 1400 as well, and "+500" puts 9e at 1900.
TEST(KbemuInput, HeldKeysAndRawBytesKeepTheirExactTimes) {
  Timeline timeline(Steady());
  ASSERT_FALSE(AddHeldKey(timeline, "a:1200"));
  ASSERT_FALSE(AddRawBytes(timeline, "2a 0xaa +0 1e +500 9e"));
  const std::vector<TimedByte> expected = {{0, 0x1E},    {1200, 0x9E}, {1300, 0x2A},
                                           {1400, 0xAA}, {1400, 0x1E}, {1900, 0x9E}};
  EXPECT_EQ(timeline.bytes(), expected);
}

// Covers a missing, negative or empty time and unknown keys, then byte lists that are empty, not
// two hex digits, or end in a bare plus. In "1e +" the first byte is good, yet it must not be
// planned.
TEST(KbemuInput, BadHeldKeysAndBytesAreRefused) {
  for (const char* held : {"a", "zz:10", "a:-5", "a:", "app9:10"}) {
    Timeline timeline(Steady());
    EXPECT_TRUE(AddHeldKey(timeline, held)) << held;
    EXPECT_TRUE(timeline.bytes().empty());
  }
  for (const char* bytes : {"", "1g", "123", "+x 1e", "1e +"}) {
    Timeline timeline(Steady());
    EXPECT_TRUE(AddRawBytes(timeline, bytes)) << bytes;
    EXPECT_TRUE(timeline.bytes().empty());
  }
}

TEST(KbemuScript, RunsEachCommandInOrder) {
  const char* script =
      "# a comment, then a blank line\n"
      "\n"
      "text Hi\n"
      "wait 1000\n"
      "tap fn caps\n"
      "down shift\n"
      "tap left\n"
      "up shift\n"
      "hold space 700\n"
      "bytes 55 +0 d5\n"
      "tap app1 0x00\n";
  Timeline timeline(Steady());
  Error e = AddScript(timeline, script);
  ASSERT_FALSE(e) << *e;
  // Left (4B CB) lies between Shift's press (2A) and its release (AA), because down and up leave
  // the key held across the lines between them. A tap with two keys plays them one after the
  // other.
  const std::vector<std::uint8_t> expected = {0x2A, 0xAA, 0x23, 0xA3, 0x17, 0x97, 0x73, 0xF3,
                                              0x3A, 0xBA, 0x2A, 0x4B, 0xCB, 0xAA, 0x39, 0xB9,
                                              0x55, 0xD5, 0x71, 0xF1, 0x00, 0x80};
  EXPECT_EQ(BytesOf(timeline), expected);
  // The wait: "Hi" ends with i's release at 280 and its gap; Fn is pressed 1000 ms after that.
  EXPECT_EQ(timeline.bytes()[6].at_ms, 280 + 100 + 1000);
  // The hold: Space released exactly 700 ms after its press; 55 and d5 arrive together.
  EXPECT_EQ(timeline.bytes()[15].at_ms - timeline.bytes()[14].at_ms, 700);
  EXPECT_EQ(timeline.bytes()[17].at_ms, timeline.bytes()[16].at_ms);
}

TEST(KbemuScript, ErrorsNameTheLineAndSendNothing) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"text ok\nfly away\n", "line 2: unknown command 'fly'"},
      {"tap a\ntap a b nokey\n", "line 2: unknown key 'nokey'"},
      {"hold a\n", "line 1: hold needs a key and a time in ms"},
      {"wait soon\n", "line 1: wait needs one time in ms"},
      {"\n\ntext a;\n", "line 3: cannot type U+003B ';'"},
      {"bytes 1e zz\n", "line 1: bad byte 'zz'"},
  };
  for (const auto& [script, message] : cases) {
    Timeline timeline(Steady());
    Error e = AddScript(timeline, script);
    ASSERT_TRUE(e) << script;
    EXPECT_NE(e->find(message), std::string::npos) << *e;
    EXPECT_TRUE(timeline.bytes().empty());
  }
}

// Runs the command line with captured streams; returns the exit code.
struct CliResult {
  int code;
  std::string out;
  std::string err;
};

// Goes back to the start, because the stream stands at the end of what was written. It also closes
// the file, so each stream can be read out once.
std::string Slurp(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[1024];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

// The arguments are taken by value so that a program name can go in front of them; Run skips that
// first entry.
CliResult RunCli(std::vector<const char*> args, const std::string& input = "") {
  args.insert(args.begin(), "kbemu");
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fputs(input.c_str(), in);
  // Without this the stream would stand behind the input just written, and Run would find nothing
  // to read.
  std::rewind(in);
  const int code = Run(static_cast<int>(args.size()), args.data(), in, out, err);
  std::fclose(in);
  return {code, Slurp(out), Slurp(err)};
}

TEST(KbemuCli, DryRunPrintsTimesAndBytes) {
  // The two words become "a b": a at 0 and 50, the space (39) at 150 and 200, b at 300 and 350.
  CliResult r = RunCli({"--dry-run", "--jitter", "0", "--press", "50", "--gap", "100", "a", "b"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "0 1e\n50 9e\n150 39\n200 b9\n300 30\n350 b0\n");

  // No gap is given here, so the default of 120 ms applies: 1200 + 120 = 1320.
  r = RunCli({"--dry-run", "--jitter", "0", "--hold", "a:1200", "--bytes", "55"});
  EXPECT_EQ(r.out, "0 1e\n1200 9e\n1320 55\n");

  // All defaults but the jitter: Shift is held for 60 ms, the modifier gap of 40 puts the letter
  // at 100, and it is released at 160.
  r = RunCli({"--dry-run", "--jitter", "0"}, "A");  // no input given: stdin is the text
  EXPECT_EQ(r.out, "0 2a\n60 aa\n100 1e\n160 9e\n");
}

// The link is there because a check of the name alone would let it through. Code 2 rather than 1
// shows that the path was refused, not that opening it failed.
TEST(KbemuCli, RefusesTheMachinesSerialPortsBeforeAnything) {
  const std::filesystem::path link =
      std::filesystem::temp_directory_path() / ("kbemu-test-link-" + std::to_string(getpid()));
  // Creating a link fails if the name exists, so one left by an earlier process with the same id
  // is cleared first.
  std::filesystem::remove(link);
  std::filesystem::create_symlink("/dev/ttyS0", link);
  for (const std::string& device : {std::string("/dev/ttyS0"), std::string("/dev/ttyS17"), link.string(),
                                    std::string("/dev/console"), std::string("/dev/tty")}) {
    CliResult r = RunCli({device.c_str(), "a"});
    EXPECT_EQ(r.code, 2) << device;
    EXPECT_NE(r.err.find("refusing"), std::string::npos) << r.err;
  }
  std::filesystem::remove(link);
}

TEST(KbemuCli, BadUsageAndInputExitWithTwo) {
  EXPECT_EQ(RunCli({"--dry-run", "--gap"}).code, 2);
  EXPECT_EQ(RunCli({"--dry-run", "--gap", "-3", "a"}).code, 2);
  EXPECT_EQ(RunCli({"--dry-run", "--frobnicate", "1"}).code, 2);
  EXPECT_EQ(RunCli({"a"}, "").code, 1);  // "a" is taken as the device, which does not exist
  CliResult r = RunCli({"--dry-run", "--text", "ok", "--text", "n\xC3\xB6"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "") << "a refused input sends nothing, not even the good part before it";
}

TEST(KbemuCli, WritesTheBytesToAPseudoTerminal) {
  // The test keeps its own slave end open until the last line, so the line does not hang up once
  // no one else has it open.
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  CliResult r = RunCli({"--press", "0", "--gap", "0", "--modifier-gap", "0", name, "--text", "A(\x03"});
  // The control byte is untypeable: the whole run is refused and nothing reaches the terminal.
  EXPECT_EQ(r.code, 2);
  // The intervals are 0 to keep the run short. Text and raw bytes are both given, so the list
  // below also shows that they arrive in the order of the options.
  r = RunCli({"--press", "0", "--gap", "0", "--modifier-gap", "0", "--log", name, "--text", "A(", "--bytes",
              "03 11 13 1c"});
  EXPECT_EQ(r.code, 0) << r.err;
  // A pseudo-terminal hands written bytes over in pieces; collect until the line is quiet.
  std::vector<std::uint8_t> got;
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    // Half a second without data counts as the end, since the terminal itself gives no sign that
    // the writer has finished.
    if (poll(&pfd, 1, 500) <= 0) break;
    std::uint8_t chunk[32];
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  // Raw mode matters: ^C, ^Q, ^S and ^\ are make codes and must pass untouched.
  const std::vector<std::uint8_t> expected = {0x2A, 0xAA, 0x1E, 0x9E, 0x73, 0xF3,
                                              0x2D, 0xAD, 0x03, 0x11, 0x13, 0x1C};
  // Reading began only after both runs, so an exact match also shows that the refused run left
  // nothing in the terminal.
  EXPECT_EQ(got, expected);
  EXPECT_NE(r.out.find("sent 2a "), std::string::npos);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace kbemu
