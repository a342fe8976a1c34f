// Every injection routine's exact sequence of effects, in each window situation that selects a variant.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "keypath/key_injection.h"
#include "tests/keypath/sim_key_path.h"

namespace keypath_test {
namespace {

// Fixture for the injection routines. A test sets up the windows a routine looks for, calls the
// routine, then compares the effect lines in the simulator's trace with the whole expected
// sequence, so an extra, missing or reordered effect fails.
class Injection : public SimKeyPath {
 protected:
  // The windows that select a variant: a menu window (class "MNU"), a "Quiver" window, a foreground title.
  void Windows(bool menu, bool quiver, std::optional<std::u16string> foreground = std::nullopt) {
    // Windows are only added here, never removed, so a loop over window cases has to call
    // sim::Reset() first; otherwise a menu window from one case would still be found in the next.
    if (menu) sim::AddForeignWindow(u"MNU", u"Menu");
    if (quiver) sim::AddForeignWindow(u"QuiverClass", u"Quiver");
    // No value leaves the foreground unset, while an empty string makes a foreground window with
    // an empty title; the two are separate cases for PostForwardDelete.
    if (foreground) sim::SetForegroundWindow(sim::AddForeignWindow(u"App", *foreground));
  }
};

// In a "post" line the hex fields start with the key and its state word, and the last is the
// character. '!' gives Shift (key 10) down, key 31 pressed and released with character 21, then
// Shift up. 'A' goes without Shift although it is upper case, because the message already carries
// 41.
TEST_F(Injection, PostCharacterChoosesTheKeyAndShift) {
  struct Case {
    std::uint32_t c;
    const char* effects;
  };
  const Case cases[] = {
      // Letters and digits: their own key, never Shift; the character travels in the message.
      {'a', "post 41 80 1 61; post 41 20000 1 61"},
      {'z', "post 5a 80 1 7a; post 5a 20000 1 7a"},
      {'A', "post 41 80 1 41; post 41 20000 1 41"},
      {'Z', "post 5a 80 1 5a; post 5a 20000 1 5a"},
      {'0', "post 30 80 1 30; post 30 20000 1 30"},
      {'9', "post 39 80 1 39; post 39 20000 1 39"},
      // The punctuation with keys of its own.
      {'!', "key 10 down; post 31 80 1 21; post 31 20000 1 21; key 10 up"},
      {'"', "key 10 down; post de 80 1 22; post de 20000 1 22; key 10 up"},
      {'$', "key 10 down; post 34 80 1 24; post 34 20000 1 24; key 10 up"},
      {'%', "key 10 down; post 35 80 1 25; post 35 20000 1 25; key 10 up"},
      {'\'', "post de 80 1 27; post de 20000 1 27"},
      {'(', "key 10 down; post 39 80 1 28; post 39 20000 1 28; key 10 up"},
      {')', "key 10 down; post 30 80 1 29; post 30 20000 1 29; key 10 up"},
      {'*', "key 10 down; post 38 80 1 2a; post 38 20000 1 2a; key 10 up"},
      {'+', "key 10 down; post bb 80 1 2b; post bb 20000 1 2b; key 10 up"},
      {',', "post bc 80 1 2c; post bc 20000 1 2c"},
      {'-', "post bd 80 1 2d; post bd 20000 1 2d"},
      {'.', "post be 80 1 2e; post be 20000 1 2e"},
      {'/', "post bf 80 1 2f; post bf 20000 1 2f"},
      {':', "key 10 down; post ba 80 1 3a; post ba 20000 1 3a; key 10 up"},
      {'=', "post bb 80 1 3d; post bb 20000 1 3d"},
      {'?', "key 10 down; post bf 80 1 3f; post bf 20000 1 3f; key 10 up"},
      {'@', "key 10 down; post 32 80 1 40; post 32 20000 1 40; key 10 up"},
      {'\\', "post dc 80 1 5c; post dc 20000 1 5c"},
      {'_', "key 10 down; post bd 80 1 5f; post bd 20000 1 5f; key 10 up"},
      // Everything else goes with its own code as the key, without Shift.
      {'#', "post 23 80 1 23; post 23 20000 1 23"},
      {'&', "post 26 80 1 26; post 26 20000 1 26"},
      {';', "post 3b 80 1 3b; post 3b 20000 1 3b"},
      {'<', "post 3c 80 1 3c; post 3c 20000 1 3c"},
      {'[', "post 5b 80 1 5b; post 5b 20000 1 5b"},
      {'^', "post 5e 80 1 5e; post 5e 20000 1 5e"},
      {'`', "post 60 80 1 60; post 60 20000 1 60"},
      {'{', "post 7b 80 1 7b; post 7b 20000 1 7b"},
      {'|', "post 7c 80 1 7c; post 7c 20000 1 7c"},
      {'~', "post 7e 80 1 7e; post 7e 20000 1 7e"},
      {' ', "post 20 80 1 20; post 20 20000 1 20"},
      {0, "post 0 80 1 0; post 0 20000 1 0"},
      {0x08, "post 8 80 1 8; post 8 20000 1 8"},
      {0x0D, "post d 80 1 d; post d 20000 1 d"},
      {0xA3, "post a3 80 1 a3; post a3 20000 1 a3"},
      {0x20AC, "post 20ac 80 1 20ac; post 20ac 20000 1 20ac"},
  };
  for (const Case& c : cases) {
    // The trace keeps growing over this loop, so the start position limits the comparison to the
    // effects of this one character.
    std::size_t from = sim::Trace().size();
    // The press message copies this word, so it must be set for the expected 80 to appear; the
    // release has 20000 whatever it holds.
    g_nKeyStateFlags = KEYSTATE_PRESS;
    PostCharacter(c.c);
    EXPECT_EQ(EffectLines(from), Lines(c.effects)) << "character 0x" << std::hex << c.c;
  }
}

TEST_F(Injection, PostCharacterPressCarriesTheCurrentKeyStateWord) {
  // Other tests here store KEYSTATE_PRESS in this global, so the check also relies on the key
  // state being put back between tests that run in one process.
  EXPECT_EQ(g_nKeyStateFlags, 1u);  // its start value, before the output thread first sets it
  PostCharacter('a');
  EXPECT_EQ(EffectLines(), Lines("post 41 1 1 61; post 41 20000 1 61"));
}

// Shared by the Enter and Tab tests, whose tables differ just in the row with a Quiver window and
// no menu window.
struct WindowCase {
  bool menu;
  bool quiver;
  const char* effects;
};

// With neither window, a tap of key 0 comes before one posted press of key d, and no release is
// posted. Either window alone is enough to switch to a plain key down and up.
TEST_F(Injection, PostEnterKeyIsAKeyEventWhereTheMenuOrQuiverWindowExists) {
  const WindowCase cases[] = {
      {false, false, "key 0 down; key 0 up; post d 80 1 d"},
      {true, false, "key d down; key d up"},
      {false, true, "key d down; key d up"},
      {true, true, "key d down; key d up"},
  };
  for (const WindowCase& c : cases) {
    // Resetting drops the previous case's windows and its trace, which is why EffectLines() needs
    // no start position here.
    sim::Reset();
    Windows(c.menu, c.quiver);
    PostEnterKey();
    EXPECT_EQ(EffectLines(), Lines(c.effects)) << "menu " << c.menu << " quiver " << c.quiver;
  }
}

TEST_F(Injection, PostTabKeyLooksForTheMenuWindowOnly) {
  const WindowCase cases[] = {
      {false, false, "key 0 down; key 0 up; post 9 80 1 9"},
      {true, false, "key 9 down; key 9 up"},
      {false, true, "key 0 down; key 0 up; post 9 80 1 9"},
      {true, true, "key 9 down; key 9 up"},
  };
  for (const WindowCase& c : cases) {
    sim::Reset();
    Windows(c.menu, c.quiver);
    PostTabKey();
    EXPECT_EQ(EffectLines(), Lines(c.effects)) << "menu " << c.menu << " quiver " << c.quiver;
  }
}

// The keys are decimal in the table and hex in the effects: 38 is 26, 40 is 28. Shift wraps the
// whole sequence in key 10 down and up, and in the posted variant it also turns the press state 80
// into 2000080, while the release stays 20000.
TEST_F(Injection, PostArrowKeyInEveryWindowSituationWithAndWithoutShift) {
  struct Case {
    std::uint32_t vk;
    std::uint32_t shift;
    bool menu;
    bool quiver;
    const char* effects;
  };
  const Case cases[] = {
      {38, 0, false, false, "key 0 down; key 0 up; post 26 80 0 0; post 26 20000 1 0"},
      {40, 0, false, false, "key 0 down; key 0 up; post 28 80 0 0; post 28 20000 1 0"},
      {38, 1, false, false,
       "key 10 down; key 0 down; key 0 up; post 26 2000080 0 0; post 26 20000 1 0; key 10 up"},
      {40, 1, false, false,
       "key 10 down; key 0 down; key 0 up; post 28 2000080 0 0; post 28 20000 1 0; key 10 up"},
      {38, 0, true, false, "key 26 down; key 26 up"},
      {40, 0, false, true, "key 28 down; key 28 up"},
      {38, 1, true, true, "key 10 down; key 26 down; key 26 up; key 10 up"},
      {40, 1, false, true, "key 10 down; key 28 down; key 28 up; key 10 up"},
  };
  for (const Case& c : cases) {
    sim::Reset();
    Windows(c.menu, c.quiver);
    PostArrowKey(c.vk, c.shift);
    EXPECT_EQ(EffectLines(), Lines(c.effects))
        << "vk " << c.vk << " shift " << c.shift << " menu " << c.menu << " quiver " << c.quiver;
  }
}

// For the four listed titles the effect is Right then Backspace, which removes the character after
// the caret. Any other title gets the Delete key (2e), with a Shift tap before it, one while it is
// down and one after it.
TEST_F(Injection, PostForwardDeleteDependsOnTheExactForegroundTitle) {
  const char* notes = "key 27 down; key 27 up; key 8 down; key 8 up";
  const char* others =
      "key 10 down; key 10 up; key 2e down; key 10 down; key 10 up; key 2e up; key 10 down; key 10 up";
  struct Case {
    std::optional<std::u16string> title;
    const char* effects;
  };
  // 305 characters that begin with a listed title, so a comparison of the opening characters alone
  // would wrongly accept it.
  const std::u16string longNotes = u"Notes" + std::u16string(300, u'x');
  // The rejected titles are near misses: another case, a trailing space, an added digit, and
  // "Not", which is a listed title cut short.
  const Case cases[] = {
      {u"Notes", notes},
      {u"Notas", notes},
      {u"Notizen", notes},
      {u"Note", notes},
      {std::nullopt, others},  // no foreground window: its title counts as empty
      {u"", others},
      {u"notes", others},
      {u"Notes ", others},
      {u"Notizen2", others},
      {u"Not", others},
      {u"Word", others},
      {longNotes, others},  // a title too long for the buffer is never taken for one of the four
      {u"Notizen" + std::u16string(56, u'!'), others},
  };
  for (const Case& c : cases) {
    sim::Reset();
    Windows(false, false, c.title);
    PostForwardDelete();
    // Narrowing each UTF-16 unit to a char is enough for the failure message because the titles in
    // the table are all ASCII.
    std::string name = c.title ? std::string(c.title->begin(), c.title->end()) : "(no foreground window)";
    EXPECT_EQ(EffectLines(), Lines(c.effects)) << "title '" << name << "'";
  }
}

// The same "Note" sequence as without these windows: unlike Enter, Tab and the arrows, this
// routine chooses by title alone.
TEST_F(Injection, PostForwardDeleteIgnoresTheMenuAndQuiverWindows) {
  Windows(true, true, u"Note");
  PostForwardDelete();
  EXPECT_EQ(EffectLines(), Lines("key 27 down; key 27 up; key 8 down; key 8 up"));
}

// The first number is the mouse event flags: 8000 marks absolute coordinates, 2 is left button
// down and 4 is left button up. The press carries the position, and the release must follow it to
// complete the tap.
TEST_F(Injection, TapStartButtonIsThreeMouseEvents) {
  TapStartButton();
  EXPECT_EQ(EffectLines(), Lines("mouse 8000 0 0; mouse 2 230 10; mouse 4 0 0"));
}

// A companion of 0 means a single key tap. Otherwise the companion goes down while the main key is
// held, so a2 with 43 acts as Control with C, and the main key comes up first.
TEST_F(Injection, InjectPendingVkReleasesTheMainKeyBeforeTheCompanion) {
  struct Case {
    std::uint32_t vk;
    std::uint32_t companion;
    const char* effects;
  };
  const Case cases[] = {
      {0x20, 0, "key 20 down; key 20 up"},
      {0x25, 0, "key 25 down; key 25 up"},
      {0xA2, 0x43, "key a2 down; key 43 down; key a2 up; key 43 up"},
      {0xA2, 0x5A, "key a2 down; key 5a down; key a2 up; key 5a up"},
  };
  for (const Case& c : cases) {
    std::size_t from = sim::Trace().size();
    InjectPendingVk(c.vk, c.companion);
    EXPECT_EQ(EffectLines(from), Lines(c.effects)) << "vk " << c.vk;
  }
}

// None of the routines gives feedback or touches the shared key state: that is their callers' work.
TEST_F(Injection, RoutinesLeaveFeedbackAndKeyStateToTheirCallers) {
  // Nonzero values, so that a routine clearing the pending character or the layer would be caught
  // by the checks at the end.
  Locked([] {
    g_nPendingChar = 0x61;
    g_nLayer = 0x1002;
  });
  // With the sound off, a routine that wrongly gave feedback might leave no sound line, and the
  // check below would prove nothing.
  g_bSoundOn = 1;
  g_nKeyStateFlags = KEYSTATE_PRESS;
  // The arguments pick the longer paths: '!' needs Shift, the arrow is shifted and the virtual key
  // has a companion. No window is added, so Enter, Tab and the arrow take their posted variants.
  PostCharacter('!');
  PostEnterKey();
  PostTabKey();
  PostForwardDelete();
  PostArrowKey(38, 1);
  TapStartButton();
  InjectPendingVk(0xA2, 0x43);
  for (const std::string& line : EffectLines()) {
    EXPECT_NE(line, "pulse");
    // rfind with position 0 returns 0 just when the line starts with "sound", so this rejects a
    // line such as "sound 10" whatever its number.
    EXPECT_NE(line.rfind("sound", 0), 0u) << line;
  }
  EXPECT_EQ(g_nPendingChar, 0x61u);
  EXPECT_EQ(g_nLayer, 0x1002u);
}

}  // namespace
}  // namespace keypath_test
