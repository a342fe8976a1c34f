// The key decoder: modifier layers, the pending action, and the chords that are sent at once.
#include "keypath/key_decoder.h"

#include "keypath/key_injection.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"
#include "keypath/owed_typings.h"

namespace {

bool IsBreak(std::uint8_t b) {
  return (b & SCAN_BREAK) != 0;
}

bool IsArrowMake(std::uint8_t b) {
  return b == SCAN_UP || b == SCAN_LEFT || b == SCAN_RIGHT || b == SCAN_DOWN;
}

// Plain and shifted swap; the other layers are not about case and stay.
void FlipLayer() {
  if (g_nLayer == LAYER_PLAIN) {
    g_nLayer = LAYER_SHIFT;
  } else if (g_nLayer == LAYER_SHIFT) {
    g_nLayer = LAYER_PLAIN;
  }
}

void ClearPendingAction() {
  g_nPendingChar = 0;
  g_bVkMode = 0;
  g_nPendingVk2 = 0;
  g_nPendingVk = 0;
  g_nPendingMake = 0;
}

// A release of one key must not wipe the action of another key pressed meanwhile (typing with rollover):
// only a make, or the release of the very key whose action is pending, clears it.
bool ByteClearsPendingAction(std::uint8_t b) {
  if (!IsBreak(b) || g_nPendingChar == 0) {
    return true;
  }
  return g_nPendingMake == static_cast<std::uint32_t>(b & 0x7F);
}

void EndOneShotFn() {
  if (g_nLayer != LAYER_FNLOCK) {
    g_nLayer = g_nSavedLayer;
  }
  g_bFnLatched = 0;
}

// Everything the decoder decides to type joins one ordered record, which the output thread alone types:
// an action can then never overtake a key pressed before it, and no two threads' key events interleave. A
// full record refuses it, and the user hears the error sound, once for each key that was not typed.
void Owe(std::uint32_t kind, std::uint32_t vk, std::uint32_t vk2 = 0) {
  if (!OweAction(KeyAction{0, 0, vk, vk2, g_bShiftDown, g_nMakeCount, kind})) {
    plat::PlaySystemSound(plat::SOUND_ERROR);
  }
}

// Shift held with an arrow: typed once, never repeated. Up and down stay noted in g_nPendingVk, with
// nothing pending, so that the pending action reads as it always has; only what is owed is ever typed.
void SendShiftedArrow(std::uint8_t b) {
  if (b == SCAN_UP || b == SCAN_DOWN) {
    g_nPendingVk = (b == SCAN_UP) ? VK_UP : VK_DOWN;
    Owe(KEYACTION_SHIFTED_ARROW, g_nPendingVk);
  } else {
    Owe(KEYACTION_SHIFTED_ARROW, (b == SCAN_LEFT) ? VK_LEFT : VK_RIGHT);
  }
  g_bShiftArmed = 0;
  g_bShiftApplied = 0;
}

// Makes a key's action pending (a character, or 255 with the virtual-key mode) and owes it one first
// typing, even when the next byte replaces the pending action before the output thread has looked.
void MakePending(std::uint32_t ch, std::uint32_t vkMode, std::uint32_t vk, std::uint32_t vk2,
                 std::uint8_t b) {
  g_nPendingChar = ch;
  g_bVkMode = vkMode;
  g_nPendingVk = vk;
  g_nPendingVk2 = vk2;
  g_nPendingMake = b;
  ++g_nMakeCount;
  if (!OweAction(KeyAction{ch, vkMode, vk, vk2, g_bShiftDown, g_nMakeCount})) {
    plat::PlaySystemSound(plat::SOUND_ERROR);
  }
}

void DecodeCharacterMake(const KeyMapEntry& row, std::uint8_t b) {
  // A character key spends both Shift and Fn for the Shift-and-Fn chord, which is the two pressed together
  // with no character between. A fast typist still holds Fn from a digit or a stop when Shift goes down for
  // the next capital; that is no chord, and must not tap the Windows key and lose the capital.
  g_bShiftAlone = 0;
  g_bFnDown = 0;
  if (g_bShiftApplied == 1) {
    FlipLayer();
    g_bShiftApplied = 0;
  }
  if (g_bFnLatched == 1) {
    if (b == SCAN_BACKSPACE || b == SCAN_ENTER) {
      Owe(b == SCAN_BACKSPACE ? KEYACTION_FORWARD_DELETE : KEYACTION_TAB, 0);
      EndOneShotFn();
      return;
    }
    EndOneShotFn();
  }
  if (g_bCtrlLayer == 1) {
    g_bCtrlLayer = 0;
    g_nLayer = g_nSavedLayer;
  }
  MakePending(row.wCode, 0, 0, 0, b);
}

void DecodeVkMake(const KeyMapEntry& row, std::uint8_t b) {
  // A virtual-key key ends a one-shot Ctrl but leaves one-shot Fn and Shift waiting for a character.
  if (g_bCtrlLayer == 1) {
    g_bCtrlLayer = 0;
    g_nLayer = LAYER_PLAIN;
  }
  MakePending(255, 1, row.wCode, row.bCompanionVk, b);
}

void DecodeModifier(std::uint8_t scan) {
  switch (scan) {
    case SCAN_SHIFT:
      g_bShiftDown = 1;
      g_bShiftAlone = 1;
      g_bShiftArmed = 1;
      g_bShiftApplied = 1;
      break;
    case SCAN_SHIFT | SCAN_BREAK:
      g_bShiftDown = 0;
      g_bShiftAlone = 0;
      break;
    case SCAN_CAPS:
      if (g_bCtrlLayer == 1) {
        break;
      }
      if (g_nLayer == LAYER_SHIFT) {
        g_nLayer = LAYER_PLAIN;
      } else if (g_nLayer != LAYER_FNLOCK) {
        g_nLayer = LAYER_SHIFT;
      }
      break;
    case SCAN_FN:
      if (g_bCtrlLayer == 1) {
        break;
      }
      if (g_bFnLatched == 0 && g_nLayer != LAYER_FNLOCK) {
        g_nSavedLayer = g_nLayer;
      }
      g_bFnDown = 1;
      g_bFnLatched = 1;
      if (g_nLayer != LAYER_FNLOCK) {
        g_nLayer = LAYER_FN;
      }
      break;
    case SCAN_FN | SCAN_BREAK:
      g_bFnDown = 0;
      break;
    case SCAN_CTRL:
      if (g_nLayer == LAYER_FNLOCK) {
        break;
      }
      if (g_nLayer == LAYER_CTRL) {
        g_nLayer = g_nSavedLayer;
      } else {
        g_nSavedLayer = g_nLayer;
        g_bCtrlLayer = 1;
        g_nLayer = LAYER_CTRL;
      }
      break;
    default:  // the other breaks of modifiers and application keys
      break;
  }
}

void DecodeAnyLayerRow(const KeyMapEntry& row, std::uint8_t b) {
  if (!IsBreak(b)) {
    if (g_bFnLatched == 1 && b == SCAN_CAPS) {
      g_nLayer = (g_nLayer != LAYER_FNLOCK) ? LAYER_FNLOCK : g_nSavedLayer;
      g_bFnLatched = 0;
      return;
    }
    if (g_bFnLatched == 1 && b == SCAN_CTRL) {
      Owe(KEYACTION_START_TAP, 0);
      g_nLayer = LAYER_PLAIN;
      g_bFnLatched = 0;
      return;
    }
    if (row.wOutCode >= OUT_APP1 && row.wOutCode <= OUT_APP4) {
      Owe(KEYACTION_APP_KEY, VK_LWIN, VK_APP1 + (row.wOutCode - OUT_APP1));  // application button 1 to 4
      return;
    }
  }
  DecodeModifier(row.bScan);
}

// Shift and Fn down together with no character between: the Windows key, decided at the byte that completes
// the chord, so that it is neither lost to the next byte nor typed ahead of a key pressed before it. Every
// Shift and Fn state goes back to rest; a one-shot Ctrl and the pending action are not part of the chord.
void TakeShiftFnChord() {
  if (g_bShiftAlone != 1 || g_bFnDown != 1) {
    return;
  }
  g_bShiftDown = 0;
  g_bShiftArmed = 0;
  g_bShiftApplied = 0;
  g_bFnDown = 0;
  g_nLayer = LAYER_PLAIN;
  g_bFnLatched = 0;
  g_bShiftAlone = 0;
  g_nSavedLayer = LAYER_PLAIN;
  Owe(KEYACTION_WINDOWS_KEY, VK_LWIN);
}

void DecodeByte(std::uint8_t b) {
  // A one-shot Shift applies to the next make that is not an arrow (arrows with Shift are handled below).
  if (g_bShiftArmed == 1 && !IsBreak(b) && !IsArrowMake(b)) {
    if (b == SCAN_SHIFT) {
      // Shift pressed again before any other key: the one-shot is cancelled, Shift is simply down.
      g_bShiftArmed = 0;
      g_bShiftDown = 1;
      g_bShiftAlone = 1;
      g_bShiftApplied = 0;
      return;
    }
    FlipLayer();
    g_bShiftArmed = 0;
  }

  if (ByteClearsPendingAction(b)) {
    ClearPendingAction();
  }

  if (g_bShiftDown == 1 && IsArrowMake(b)) {
    SendShiftedArrow(b);
    return;
  }

  const KeyMapEntry* row = LookupKeyMap(b, g_nLayer);
  if (row == nullptr && g_nLayer == LAYER_CTRL && !IsBreak(b)) {
    // Keys without a Ctrl meaning type from the layer under the Ctrl; the one-shot Ctrl stays active. A
    // release types nothing and so changes no layer: the key released under a one-shot Ctrl (typically the
    // one pressed before Ctrl, with rollover) must leave the Ctrl to the next key.
    g_nLayer = g_nSavedLayer;
    row = LookupKeyMap(b, g_nLayer);
  }
  if (row == nullptr) {
    return;
  }

  if (row->bMatchLayer == 1) {
    if (IsBreak(b)) {
      return;
    }
    if (row->wOutCode < OUT_FIRST_VK) {
      DecodeCharacterMake(*row, b);
    } else {
      DecodeVkMake(*row, b);
    }
    return;
  }
  DecodeAnyLayerRow(*row, b);
}

}  // namespace

void DecodeKeyByte(std::uint8_t b) {
  DecodeByte(b);
  TakeShiftFnChord();
}
