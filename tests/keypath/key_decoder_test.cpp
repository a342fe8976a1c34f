// The decoder's modifier state machine, as data: each case is a byte sequence with what must be pending
// (and which layer must be current) after chosen bytes, and the effects the decoder sends itself.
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
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "keypath/key_decoder.h"
#include "keypath/key_map.h"
#include "tests/keypath/sim_key_path.h"

namespace keypath_test {
namespace {

struct DecoderCase {
  const char* what;
  const char* steps;
  const char* effects = nullptr;  // the decoder's own effects over the whole case; nullptr: not checked
  std::uint32_t sound = 0;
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
     "key 10 down; key 25 down; key 25 up; key 10 up; pulse"},
    {"Shift held, Right", "2A 4D>- shiftarmed=0 shiftapplied=0",
     "key 10 down; key 27 down; key 27 up; key 10 up; pulse"},
    {"Shift held, Up: sent through the arrow routine and noted", "2A 48>^26 C8>- 1E>61",
     "key 10 down; key 0 down; key 0 up; post 26 2000080 0 0; post 26 20000 1 0; key 10 up; pulse"},
    {"Shift held, Down, with the click on", "2A 50>^28",
     "key 10 down; key 0 down; key 0 up; post 28 2000080 0 0; post 28 20000 1 0; key 10 up; pulse; sound 0",
     1},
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
    {"Fn, Backspace: click, then forward delete, nothing pending", "73 F3 0E>- =plain fndown=0",
     "sound 0; key 10 down; key 10 up; key 2e down; key 10 down; key 10 up; key 2e up; "
     "key 10 down; key 10 up",
     1},
    {"Fn held, Enter: click, then Tab; Fn no longer noted as down", "73 1C>- =plain fndown=0 fnlatched=0",
     "sound 0; key 0 down; key 0 up; post 9 80 1 9", 1},
    {"Fn, Ctrl: Start tap with a pulse and no click, then plain",
     "3A BA 73 F3 1D>- =plain fnlatched=0 ctrl=0", "mouse 8000 0 0; mouse 2 230 10; mouse 4 0 0; pulse", 1},
    {"Fn held, Ctrl: Fn stays noted as down", "73 1D =plain fndown=1"},
    {"Fn-lock, Fn, Ctrl: Start tap and plain", "73 F3 3A BA 73 F3 1D =plain",
     "mouse 8000 0 0; mouse 2 230 10; mouse 4 0 0; pulse"},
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
    {"application key 1", "71>- F1 =plain", "key 5b down; key c1 down; key 5b up; key c1 up; pulse"},
    {"application key 4 with the click", "75>- F5",
     "key 5b down; key c4 down; key 5b up; key c4 up; pulse; sound 0", 1},
    {"application key 3 stops a pending key", "1E>61 74>-",
     "key 5b down; key c3 down; key 5b up; key c3 up; pulse"},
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
    if (c.effects != nullptr) {
      EXPECT_EQ(EffectLines(from), Lines(c.effects));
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

}  // namespace
}  // namespace keypath_test
