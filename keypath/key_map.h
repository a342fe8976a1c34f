// The keyboard's scan codes and what each byte means under each modifier layer.
//
// Pure data and one lookup: no platform dependency, so tools that only need the table (the keyboard
// emulator) link this without the rest of the key path.
#pragma once

#include <cstdint>

// The layer under which the decoder looks the next byte up. g_nLayer always holds one of these.
inline constexpr std::uint32_t LAYER_PLAIN = 0;
inline constexpr std::uint32_t LAYER_FN = 0x1001;      // one-shot Fn
inline constexpr std::uint32_t LAYER_SHIFT = 0x1002;   // Caps Lock on, or a one-shot Shift being applied
inline constexpr std::uint32_t LAYER_CTRL = 0x1003;    // one-shot Ctrl
inline constexpr std::uint32_t LAYER_FNLOCK = 0x1004;  // Fn held on until switched off

// Output codes of the rows. Layer rows below OUT_FIRST_VK are characters; from OUT_FIRST_VK on they are
// virtual-key actions, all treated alike. Any-layer rows are application keys or modifiers; a modifier's
// output code is only a label, the decoder tells modifiers apart by the row's scan code.
inline constexpr std::uint16_t OUT_FIRST_VK = 0x100;
inline constexpr std::uint16_t OUT_VK_SPACE = 0x120;
inline constexpr std::uint16_t OUT_VK_LEFT = 0x125;
inline constexpr std::uint16_t OUT_VK_UP = 0x126;
inline constexpr std::uint16_t OUT_VK_RIGHT = 0x127;
inline constexpr std::uint16_t OUT_VK_DOWN = 0x128;
inline constexpr std::uint16_t OUT_CTRL_C = 0x801;
inline constexpr std::uint16_t OUT_CTRL_V = 0x802;
inline constexpr std::uint16_t OUT_CTRL_X = 0x803;
inline constexpr std::uint16_t OUT_CTRL_A = 0x804;
inline constexpr std::uint16_t OUT_CTRL_Z = 0x805;
inline constexpr std::uint16_t OUT_APP1 = 0x201;
inline constexpr std::uint16_t OUT_APP2 = 0x202;
inline constexpr std::uint16_t OUT_APP3 = 0x203;
inline constexpr std::uint16_t OUT_APP4 = 0x204;
inline constexpr std::uint16_t OUT_SHIFT = 0x401;
inline constexpr std::uint16_t OUT_CAPS = 0x420;
inline constexpr std::uint16_t OUT_FN = 0x1001;
inline constexpr std::uint16_t OUT_CTRL = 0x1B;

// Make codes the decoder treats specially.
inline constexpr std::uint8_t SCAN_BACKSPACE = 0x0E;
inline constexpr std::uint8_t SCAN_ENTER = 0x1C;
inline constexpr std::uint8_t SCAN_CTRL = 0x1D;
inline constexpr std::uint8_t SCAN_SHIFT = 0x2A;
inline constexpr std::uint8_t SCAN_CAPS = 0x3A;
inline constexpr std::uint8_t SCAN_UP = 0x48;
inline constexpr std::uint8_t SCAN_LEFT = 0x4B;
inline constexpr std::uint8_t SCAN_RIGHT = 0x4D;
inline constexpr std::uint8_t SCAN_DOWN = 0x50;
inline constexpr std::uint8_t SCAN_FN = 0x73;
inline constexpr std::uint8_t SCAN_BREAK = 0x80;  // added to a make code for its break code

struct KeyMapEntry {
  std::uint16_t wOutCode;     // row class (see OUT_*); 0 ends the table
  std::uint8_t bScan;         // the byte this row is for, make or break
  std::uint16_t wLayer;       // the layer the row belongs to
  std::uint8_t bMatchLayer;   // 1: only while the current layer is wLayer; 0: under every layer
  std::uint32_t dwKeyUp;      // 0 make, 2 break; informative only
  std::uint16_t wCode;        // character to type, or virtual key to send
  std::uint8_t bCompanionVk;  // virtual key sent with wCode (0 = none)
  std::uint8_t bAltChar;      // accented Latin-1 alternative of a top-row letter; informative only
};

// 292 rows and an all-zero terminator.
inline constexpr int KEYMAP_ROWS = 292;
extern const KeyMapEntry g_KeyMap[KEYMAP_ROWS + 1];

// The first row for byte b under layer `layer`, or nullptr when none applies.
const KeyMapEntry* LookupKeyMap(std::uint8_t b, std::uint32_t layer);
