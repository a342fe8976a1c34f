// The decoder's modifier state machine, as data: each case is a byte sequence with what must be pending
// (and which layer must be current) after chosen bytes, and what it recorded for the output thread to type,
// in order. The decoder itself injects nothing.
//
// Notation of a step:
//   1E           decode byte 0x1E
//   1E>61        ... then character 0x61 is pending
//   39>v20       ... then the virtual-key action 0x20 is pending (no companion); 2E>vA2+43 with companion
//   48>^26       ... then nothing is pending but the arrow 0x26 is noted (Shift held with Up or Down)
//   9E>-         ... then nothing is pending
//   =shift       the current layer is plain, shift, fn, fnlock or ctrl
//   saved=shift  likewise for the saved layer; ctrl=1, fnlatched=0, fndown=1, shiftdown=0, shiftalone=1,
//                shiftarmed=0 and shiftapplied=1 check the flags of those names
//
// Notation of what is owed: "type 61" / "type v20" / "type vA2+43" a key's first typing; "arrow 25" a
// shifted arrow; "forward-delete", "tab", "start-tap", "app c1" (an application button), "windows-key".
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "keypath/key_decoder.h"
#include "keypath/key_map.h"
#include "keypath/owed_typings.h"
#include "tests/keypath/sim_key_path.h"

namespace keypath_test {
namespace {

struct DecoderCase {
  const char* what;
  const char* steps;
  const char* owed = nullptr;  // what the case leaves owed, oldest first; nullptr: not checked
  std::uint32_t sound = 0;     // the click on: the decoder still gives no feedback itself
};

const DecoderCase kCases[] = {
    // One-shot Shift.
    {"Shift, a gives A; a further a gives a", "2A AA 1E>41 9E 1E>61 9E =plain"},
    {"Shift held, a, b gives A then b", "2A 1E>41 9E 30>62 B0 AA =plain"},
    {"Shift, Shift cancels the one-shot", "2A AA 2A AA 1E>61 =plain"},
    {"a Shift make that cancels the one-shot leaves the pending key alone",
     "2A AA 48>v26 2A>v26 shiftarmed=0 shiftdown=1 shiftapplied=0"},
    {"Shift, Space, a: Space is the action, a is still shifted", "2A AA 39>v20 B9 1E>41 =plain"},
    {"Shift, then Up after Shift was released: the plain arrow action, Shift still armed",
     "2A AA 48>v26 C8 1E>41"},
    {"Shift held, Left: Shift and Left sent at once, nothing pending, next a plain", "2A 4B>- CB 1E>61",
     "arrow 25; type 61"},
    {"Shift held, Right", "2A 4D>- shiftarmed=0 shiftapplied=0", "arrow 27"},
    {"Shift held, Up: owed once and noted", "2A 48>^26 C8>- 1E>61", "arrow 26; type 61"},
    {"Shift held, Down, with the click on", "2A 50>^28", "arrow 28", 1},
    {"Shift held over two letters shifts only the first", "2A 1E>41 9E 1E>61 9E AA"},
    // Caps Lock.
    {"Caps Lock, a gives A and the layer stays shifted", "3A BA 1E>41 9E =shift"},
    {"Caps Lock, then one-shot Shift gives a lower case a once", "3A BA 2A AA 1E>61 9E 1E>41 =shift"},
    {"Caps Lock twice returns to plain", "3A BA 3A BA =plain 1E>61"},
    // Fn and Fn-lock.
    {"Fn, q gives 1; a further q gives q", "73 F3 =fn saved=plain 10>31 90 =plain 10>71"},
    {"Fn, Space, q: Space leaves the one-shot Fn active", "73 F3 39>v20 B9 =fn 10>31 =plain"},
    {"Fn twice still returns to the layer before", "73 F3 73 F3 =fn saved=plain 10>31 =plain"},
    {"Fn, Caps Lock locks: q, Up, Backspace, Enter type their Fn meanings",
     "73 F3 3A BA =fnlock 10>31 90 48>5F C8 0E>8 8E 1C>D 9C 4B>25 4D>5C 50>20AC =fnlock"},
    {"Fn, Caps Lock again returns to the layer before the lock", "73 F3 3A BA =fnlock 73 F3 3A BA =plain"},
    {"Caps Lock on, Fn-lock on and off returns to shifted",
     "3A BA 73 F3 3A BA =fnlock 73 F3 3A BA =shift 1E>41"},
    {"under Fn-lock Caps Lock and Ctrl have no effect",
     "73 F3 3A BA 3A BA =fnlock 1D 9D =fnlock ctrl=0 10>31"},
    {"under Fn-lock, Fn latches without leaving the lock",
     "73 3A BA F3 73 F3 =fnlock fnlatched=1 10>31 =fnlock fnlatched=0"},
    {"Fn, Backspace: forward delete, nothing pending", "73 F3 0E>- =plain fndown=0", "forward-delete", 1},
    {"Fn held, Enter: Tab; Fn no longer noted as down", "73 1C>- =plain fndown=0 fnlatched=0", "tab", 1},
    {"Fn, Ctrl: Start tap, then plain", "3A BA 73 F3 1D>- =plain fnlatched=0 ctrl=0", "start-tap", 1},
    {"Fn held, Ctrl: Fn stays noted as down", "73 1D =plain fndown=1"},
    {"Fn-lock, Fn, Ctrl: Start tap and plain", "73 F3 3A BA 73 F3 1D =plain", "start-tap"},
    // One-shot Ctrl.
    {"Ctrl, c: Control with C", "1D 9D =ctrl saved=plain 2E>vA2+43 =plain ctrl=0"},
    {"Ctrl, t: the pound sign", "1D 9D 14>A3 =plain ctrl=0"},
    {"Ctrl, b: no Ctrl meaning, typed plain", "1D 9D 30>62 =plain ctrl=0"},
    {"Ctrl, Ctrl, b", "1D 9D 1D 9D =plain ctrl=1 30>62 ctrl=0"},
    {"Caps Lock, Ctrl, b: B, and shifted again", "3A BA 1D 9D =ctrl saved=shift 30>42 =shift ctrl=0"},
    {"Caps Lock, Ctrl, Space: Space ends the Ctrl to plain", "3A BA 1D 9D 39>v20 =plain ctrl=0 B9 30>62"},
    {"Ctrl, then Caps Lock does nothing", "1D 3A BA =ctrl ctrl=1 2E>vA2+43"},
    {"Ctrl held, Fn, q: Fn does nothing", "1D 73 F3 =ctrl fnlatched=0 10>71 9D =plain"},
    {"Ctrl, c held, then Space: only Space, without the companion", "1D 2E>vA2+43 39>v20"},
    // Shift with Fn.
    {"Shift, Fn, q: 1 and the layer stays shifted", "2A AA 73 F3 10>31 =shift 90 10>51"},
    // Application keys.
    {"application key 1", "71>- F1 =plain", "app c1"},
    {"application key 4 with the click", "75>- F5", "app c4", 1},
    {"application key 3 stops a pending key and comes after it", "1E>61 74>-", "type 61; app c3"},
    // Shift and Fn together: the Windows key, at the byte that completes the chord.
    {"Shift held, then Fn: the chord, every Shift and Fn state at rest",
     "2A 73 =plain saved=plain shiftdown=0 shiftalone=0 shiftarmed=0 shiftapplied=0 fndown=0 fnlatched=0",
     "windows-key"},
    {"Fn held, then Shift: the chord", "73 2A =plain fndown=0 shiftdown=0 shiftarmed=0", "windows-key"},
    {"a, chord, q, q: the Windows key between a and two plain q",
     "1E>61 9E 2A 73 F3 AA 10>71 90 10>71 =plain", "type 61; windows-key; type 71; type 71"},
    {"the chord leaves a one-shot Ctrl alone", "73 1D 1D =ctrl ctrl=1 2A ctrl=1 fndown=0",
     "start-tap; windows-key"},
    {"a digit typed with Fn held, then Shift for a capital: no chord", "73 10>31 2A 1E>41 AA 9E F3",
     "type 31; type 41"},
    // Bytes without a row.
    {"byte 0 only clears the pending key", "1E>61 00>- =plain"},
    {"byte 0 after Shift uses up the armed Shift all the same", "2A AA 00 shiftarmed=0 1E>41"},
    {"byte 0 after Ctrl returns the layer but the one-shot Ctrl stays",
     "1D 9D 00 =plain ctrl=1 30>62 ctrl=0"},
    {"byte 0 stops a virtual-key action", "39>v20 00>-"},
    // Replacement of the pending key.
    {"Space held, then a: a replaces Space", "39>v20 1E>61"},
    {"Space held, then Fn: nothing pending", "39>v20 73>-"},
    {"a held, Shift pressed: nothing pending", "1E>61 2A>-"},
    // Releases: only the release of the pending key clears it, so rollover keeps the newer key.
    {"a's own release clears it", "1E>61 9E>-"},
    {"rollover: a down, b down, a up keeps b", "1E>61 30>62 9E>62 B0>-"},
    {"a release of Shift keeps the shifted key it typed", "2A 1E>41 AA>41 9E>-"},
    {"a release of Space keeps a pressed while Space was down", "39>v20 1E>61 B9>61 9E>-"},
    {"a release of a key with no row keeps the pending key", "1E>61 80>61 FF>61"},
    {"a release does not keep an arrow noted with Shift", "2A 48>^26 9E>-"},
    {"a release of another key keeps a virtual-key action", "39>v20 9E>v20 B9>-"},
};

std::uint32_t LayerCode(const std::string& name) {
  static const std::map<std::string, std::uint32_t> codes = {{"plain", LAYER_PLAIN},
                                                             {"shift", LAYER_SHIFT},
                                                             {"fn", LAYER_FN},
                                                             {"fnlock", LAYER_FNLOCK},
                                                             {"ctrl", LAYER_CTRL}};
  auto it = codes.find(name);
  EXPECT_NE(it, codes.end()) << "unknown layer " << name;
  return it == codes.end() ? 0xFFFFFFFFu : it->second;
}

std::uint32_t* Flag(const std::string& name) {
  static const std::map<std::string, std::uint32_t*> flags = {
      {"ctrl", &g_bCtrlLayer},           {"fnlatched", &g_bFnLatched},   {"fndown", &g_bFnDown},
      {"shiftdown", &g_bShiftDown},      {"shiftalone", &g_bShiftAlone}, {"shiftarmed", &g_bShiftArmed},
      {"shiftapplied", &g_bShiftApplied}};
  auto it = flags.find(name);
  return it == flags.end() ? nullptr : it->second;
}

// Takes what is owed, oldest first, in the notation above.
std::string TakeOwed() {
  std::string owed;
  KeyAction a;
  char text[64];
  while (TakeOwedTyping(&a)) {
    switch (a.kind) {
      case KEYACTION_FIRST_TYPING:
        if (a.vkMode == 1) {
          std::snprintf(text, sizeof text, a.vk2 != 0 ? "type v%X+%X" : "type v%X", a.vk, a.vk2);
        } else {
          std::snprintf(text, sizeof text, "type %X", a.ch);
        }
        break;
      case KEYACTION_SHIFTED_ARROW:
        std::snprintf(text, sizeof text, "arrow %x", a.vk);
        break;
      case KEYACTION_FORWARD_DELETE:
        std::snprintf(text, sizeof text, "forward-delete");
        break;
      case KEYACTION_TAB:
        std::snprintf(text, sizeof text, "tab");
        break;
      case KEYACTION_START_TAP:
        std::snprintf(text, sizeof text, "start-tap");
        break;
      case KEYACTION_APP_KEY:
        std::snprintf(text, sizeof text, a.vk == 0x5B ? "app %x" : "app without the Windows key %x", a.vk2);
        break;
      case KEYACTION_WINDOWS_KEY:
        std::snprintf(text, sizeof text, a.vk == 0x5B && a.vk2 == 0 ? "windows-key" : "windows-key %x+%x",
                      a.vk, a.vk2);
        break;
      default:
        std::snprintf(text, sizeof text, "kind %u", a.kind);
        break;
    }
    owed += owed.empty() ? "" : "; ";
    owed += text;
  }
  return owed;
}

std::string PendingNow() {
  char text[64];
  if (g_bVkMode == 1) {
    if (g_nPendingChar != 255) return "vk mode without 255";
    std::snprintf(text, sizeof text, g_nPendingVk2 != 0 ? "v%X+%X" : "v%X", g_nPendingVk, g_nPendingVk2);
  } else if (g_nPendingChar != 0) {
    std::snprintf(text, sizeof text, "%X", g_nPendingChar);
  } else if (g_nPendingVk != 0) {
    std::snprintf(text, sizeof text, "^%X", g_nPendingVk);
  } else {
    return "-";
  }
  return text;
}

class Decoder : public SimKeyPath {
 protected:
  // A new world and key state, with the backlight event that the reader thread would have made.
  void Fresh() {
    sim::Reset();
    ResetKeyState();
    InitKeyState();
    g_hBacklightEvent = plat::CreateNamedEvent(u"BackLightChangeEvent", false, false);
  }

  void RunCase(const DecoderCase& c) {
    SCOPED_TRACE(c.what);
    std::size_t from = sim::Trace().size();
    g_bSoundOn = c.sound;
    std::istringstream steps(c.steps);
    std::string step;
    while (steps >> step) {
      std::size_t eq = step.find('=');
      if (eq != std::string::npos) {
        std::string name = step.substr(0, eq);
        std::string value = step.substr(eq + 1);
        if (name.empty()) {
          EXPECT_EQ(g_nLayer, LayerCode(value)) << "layer at " << step;
        } else if (name == "saved") {
          EXPECT_EQ(g_nSavedLayer, LayerCode(value)) << "at " << step;
        } else if (std::uint32_t* flag = Flag(name)) {
          EXPECT_EQ(*flag, std::stoul(value)) << "at " << step;
        } else {
          ADD_FAILURE() << "bad step " << step;
        }
        continue;
      }
      std::size_t arrow = step.find('>');
      unsigned byte = std::stoul(step.substr(0, arrow), nullptr, 16);
      Locked([byte] { DecodeKeyByte(static_cast<std::uint8_t>(byte)); });
      if (arrow != std::string::npos) {
        EXPECT_EQ(PendingNow(), step.substr(arrow + 1)) << "after " << step;
      }
    }
    EXPECT_TRUE(EffectLines(from).empty()) << "the decoder injected or gave feedback itself";
    if (c.owed != nullptr) {
      std::string owed;
      Locked([&owed] { owed = TakeOwed(); });
      EXPECT_EQ(owed, c.owed);
    }
  }
};

TEST_F(Decoder, ModifierAndPendingKeyCases) {
  for (const DecoderCase& c : kCases) {
    Fresh();
    RunCase(c);
  }
}

// Character keys leave nothing in the trace: typing is the output thread's work.
TEST_F(Decoder, CharacterAndVirtualKeyMakesSendNothingThemselves) {
  Fresh();
  g_bSoundOn = 1;
  for (int b = 0; b < 256; ++b) {
    if (b == 0x55 || b == 0xD5) continue;
    const KeyMapEntry* row = LookupKeyMap(static_cast<std::uint8_t>(b), LAYER_PLAIN);
    if (row == nullptr || row->bMatchLayer == 0) continue;
    Locked([b] { DecodeKeyByte(static_cast<std::uint8_t>(b)); });
  }
  EXPECT_TRUE(EffectLines().empty());
}

// The make counter moves exactly when a make leaves something to type.
TEST_F(Decoder, MakeCounterCountsMakesThatLeaveAKeyPending) {
  struct Case {
    const char* bytes;
    std::uint32_t counted;
  };
  const Case cases[] = {
      {"1E 9E 30 B0", 2}, {"39 B9", 1},       {"2A AA 1D 9D 73 F3 3A BA", 0},
      {"00 71 F1 55", 0}, {"2A 48 C8 AA", 0}, {"1D 2E AE", 1},
      {"73 0E 8E", 0},
  };
  for (const Case& c : cases) {
    Fresh();
    std::istringstream bytes(c.bytes);
    std::string byte;
    while (bytes >> byte) {
      Locked([&] { DecodeKeyByte(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16))); });
    }
    EXPECT_EQ(g_nMakeCount, c.counted) << c.bytes;
  }
}

// A full record refuses every new entry until it has drained to empty, so what is typed stays a prefix of
// what was pressed; each refused key or action plays the error sound once and is counted.
TEST_F(Decoder, AFullRecordRefusesUntilDrainedWithTheErrorSoundForEach) {
  Fresh();
  auto decode = [this](std::uint8_t b) { Locked([b] { DecodeKeyByte(b); }); };
  for (std::uint32_t i = 0; i < OWED_TYPINGS_CAPACITY; ++i) {
    decode(0x1E);
    decode(0x9E);
  }
  const std::size_t from = sim::Trace().size();
  decode(0x30);  // b: refused
  decode(0xB0);
  KeyAction taken;
  Locked([&] { ASSERT_TRUE(TakeOwedTyping(&taken)); });
  decode(0x2E);  // c: a slot is free, but the record has not drained: refused
  decode(0xAE);
  decode(0x73);  // Fn, Enter: the Tab is refused too
  decode(0x1C);
  EXPECT_EQ(EffectLines(from), Lines("sound 10; sound 10; sound 10"));
  Locked([] {
    EXPECT_EQ(g_nOwedTypingsDropped, 3u);
    EXPECT_EQ(OwedTypingCount(), OWED_TYPINGS_CAPACITY - 1);
    KeyAction a;
    while (TakeOwedTyping(&a)) EXPECT_EQ(a.ch, 0x61u);
  });
  decode(0x9C);
  decode(0x20);  // d, once drained: recorded, no sound
  Locked([] { EXPECT_EQ(TakeOwed(), "type 64"); });
  EXPECT_EQ(EffectLines(from).size(), 3u);
}

}  // namespace
}  // namespace keypath_test
