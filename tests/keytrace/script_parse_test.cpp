// The script reader: what it accepts, and a clear answer naming the line for what it does not.
#include <gtest/gtest.h>

#include <string>

#include "tools/keytrace/replay.h"

namespace {

// The ten "at" lines must become ten events in script order; comments, blank lines and settings
// add none.
TEST(KeytraceScript, ReadsEveryCommand) {
  const std::string text =
      "# comment line\n"
      "sound on\n"
      "interval 177   # trailing comment\n"
      "delay 300\n"
      "\n"
      "at 10 send 1e 9E a\n"
      "at 20 foreground Notes - draft\n"
      "at 30 foreground\n"
      "at 40 window class MNU\n"
      "at 50 window title Quiver\n"
      "at 60 close class MNU\n"
      "at 70 close title Notizen für März\n"
      "at 80 stall reader 10\n"
      "at 80 stall output 15\n"
      "at 90 stall all 400\n"
      "run 100\n";
  keytrace::Script s;
  keytrace::ParseError e;
  ASSERT_TRUE(keytrace::ParseScript(text, &s, &e)) << e.line << ": " << e.message;
  EXPECT_EQ(s.soundOn, 1u);
  EXPECT_EQ(s.repeatInterval, 177u);
  EXPECT_EQ(s.repeatDelay, 300u);
  EXPECT_EQ(s.runUntilMs, 100u);
  // Fatal on a mismatch, because the checks below index events 0 to 9.
  ASSERT_EQ(s.events.size(), 10u);
  using K = keytrace::ScriptEvent::Kind;
  EXPECT_EQ(s.events[0].kind, K::Send);
  // Hex digits may be in either case, and a single digit is a whole byte: "a" reads as 0A.
  EXPECT_EQ(s.events[0].bytes, (std::vector<std::uint8_t>{0x1E, 0x9E, 0x0A}));
  EXPECT_EQ(s.events[1].kind, K::Foreground);
  // The name runs to the end of the line, spaces and hyphen included.
  EXPECT_EQ(s.events[1].name, u"Notes - draft");
  // "foreground" without a name is a kind of its own, not a Foreground event with an empty name.
  EXPECT_EQ(s.events[2].kind, K::NoForeground);
  EXPECT_EQ(s.events[3].kind, K::WindowClass);
  EXPECT_EQ(s.events[3].name, u"MNU");
  EXPECT_EQ(s.events[4].kind, K::WindowTitle);
  EXPECT_EQ(s.events[5].kind, K::CloseClass);
  EXPECT_EQ(s.events[6].kind, K::CloseTitle);
  // The script's UTF-8 text arrives as UTF-16, so each umlaut is one code unit here.
  EXPECT_EQ(s.events[6].name, u"Notizen f\u00fcr M\u00e4rz");
  EXPECT_EQ(s.events[6].atMs, 70u);
  using T = keytrace::ScriptEvent::Stalled;
  // The stalls are events 7 to 9. The first two share the time 80 and must keep their script
  // order, reader before output.
  const T stalled[] = {T::Reader, T::Output, T::All};
  const std::uint32_t forMs[] = {10, 15, 400};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.events[7 + i].kind, K::Stall);
    EXPECT_EQ(s.events[7 + i].stalled, stalled[i]);
    EXPECT_EQ(s.events[7 + i].forMs, forMs[i]);
  }
}

// The "driver none" and "stored none" lines clear flags and add no events, so the eight "at" lines
// are the whole event list.
TEST(KeytraceScript, ReadsAWholeSystemScript) {
  const std::string text =
      "system\n"
      "driver none\n"
      "stored none\n"
      "at 10 settings start\n"
      "at 20 settings untick\n"
      "at 30 settings focus\n"
      "at 40 port pull\n"
      "at 50 port return\n"
      "at 60 wake\n"
      "at 70 driver kill\n"
      "at 80 stall reader 5\n"
      "run 100\n";
  keytrace::Script s;
  keytrace::ParseError e;
  ASSERT_TRUE(keytrace::ParseScript(text, &s, &e)) << e.line << ": " << e.message;
  EXPECT_TRUE(s.system);
  EXPECT_FALSE(s.withDriver);
  EXPECT_FALSE(s.storedSettings);
  using K = keytrace::ScriptEvent::Kind;
  // Both arrays run parallel to the "at" lines. Wake and stall take no action word, so their
  // expected action is empty.
  const K kinds[] = {K::Settings, K::Settings, K::Settings, K::Port, K::Port, K::Wake, K::Driver, K::Stall};
  const char* const actions[] = {"start", "untick", "focus", "pull", "return", "", "kill", ""};
  ASSERT_EQ(s.events.size(), std::size(kinds));
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(s.events[i].kind, kinds[i]) << i;
    EXPECT_EQ(s.events[i].action, actions[i]) << i;
  }
}

// The script holds just "run", the one command that cannot be left out, so the other values come
// from the parser's defaults.
TEST(KeytraceScript, DefaultsAreClickOffInterval150Delay250) {
  keytrace::Script s;
  keytrace::ParseError e;
  ASSERT_TRUE(keytrace::ParseScript("run 5\n", &s, &e));
  EXPECT_EQ(s.soundOn, 0u);
  EXPECT_EQ(s.repeatInterval, 150u);
  EXPECT_EQ(s.repeatDelay, 250u);
}

// Bad scripts must be refused with the right line number and a message that mentions the cause.
TEST(KeytraceScript, NamesTheBadLine) {
  struct Case {
    const char* text;
    int line;
    // Matched as a substring, so the wording around it may change without breaking the test.
    const char* says;  // part of the message
  };
  // Line numbers start at 1 and count blank lines, so "1g" after two of them is reported at 3; an
  // empty script gives 0. The delay 4294967296 is one more than 32 bits can hold, and "100" is
  // refused as a byte for being above FF. An event at 50 in a run of 10 is blamed on the event's
  // line, not on the "run" line that reveals it. The interval 99 lies one below the range allowed
  // in a system script.
  const Case cases[] = {
      {"sound loud\nrun 10\n", 1, "sound"},
      {"interval -5\nrun 10\n", 1, "milliseconds"},
      {"delay 4294967296\nrun 10\n", 1, "milliseconds"},
      {"\n\nat 5 send 1g\nrun 10\n", 3, "hex byte"},
      {"at 5 send 100\nrun 10\n", 1, "hex byte"},
      {"at 5 send\nrun 10\n", 1, "at least one byte"},
      {"at x send 1e\nrun 10\n", 1, "milliseconds"},
      {"at 5 press 1e\nrun 10\n", 1, "press"},
      {"at 5\nrun 10\n", 1, "command"},
      {"at 5 window MNU\nrun 10\n", 1, "class"},
      {"at 5 close title\nrun 10\n", 1, "name"},
      {"at 5 foreground \xff\xfe\nrun 10\n", 1, "UTF-8"},
      {"type hello\nrun 10\n", 1, "unknown command"},
      {"run 10\nat 5 send 1e\n", 2, "follow"},
      {"at 5 send 1e\n", 1, "run"},
      {"", 0, "run"},
      {"at 50 send 1e\nrun 10\n", 1, "after the end"},
      {"at 5 stall input 10\nrun 10\n", 1, "'reader', 'output' or 'all'"},
      {"at 5 stall all\nrun 10\n", 1, "milliseconds"},
      {"at 5 stall output 1O\nrun 10\n", 1, "milliseconds"},
      {"at 5 settings start\nrun 10\n", 1, "first line 'system'"},
      {"at 5 wake\nrun 10\n", 1, "first line 'system'"},
      {"sound on\nsystem\nrun 10\n", 2, "first line"},
      {"system\nat 5 settings open\nrun 10\n", 2, "'start', 'ok', 'cancel'"},
      {"system\nat 5 port unplug\nrun 10\n", 2, "'pull', 'return'"},
      {"system\nat 5 driver restart\nrun 10\n", 2, "'start', 'kill'"},
      {"system\nat 5 wake now\nrun 10\n", 2, "nothing more"},
      {"system\nat 5 send 1e\ndriver none\nrun 10\n", 3, "right after 'system'"},
      {"driver none\nrun 10\n", 1, "right after 'system'"},
      {"system\ndelay 300\nrun 10\n", 2, "fixed"},
      {"system\ninterval 99\nrun 10\n", 2, "100 to 355"},
  };
  // Script and error are new for each row, so a line or message from one row cannot satisfy the
  // next.
  for (const Case& c : cases) {
    keytrace::Script s;
    keytrace::ParseError e;
    // These checks are not fatal, so one bad row does not hide the others; the printed text tells
    // which row failed.
    EXPECT_FALSE(keytrace::ParseScript(c.text, &s, &e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_NE(e.message.find(c.says), std::string::npos) << c.text << " -> " << e.message;
  }
}

}  // namespace
