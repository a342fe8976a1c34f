#include "tests/keytrace/keyboard_model.h"

#include <cstdio>

#include "keypath/key_map.h"

namespace keymodel {
namespace {

constexpr std::uint8_t kBreak = 0x80;

bool IsBreak(std::uint8_t b) {
  return (b & kBreak) != 0;
}

bool IsArrowMake(std::uint8_t b) {
  return b == 0x48 || b == 0x4B || b == 0x4D || b == 0x50;
}

// The table's row for b under the layer, read straight from the data: a layer row only under its own layer,
// an any-layer row under every layer.
const KeyMapEntry* Row(std::uint8_t b, std::uint32_t layer) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (row->bScan == b && (row->bMatchLayer == 0 || row->wLayer == layer)) {
      return row;
    }
  }
  return nullptr;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

// An action typed once, never repeated.
Typing Once(const std::string& token) {
  return Typing{token, false, ""};
}

std::string VkToken(std::uint32_t vk, std::uint32_t vk2) {
  // Up and down go out as arrow messages; every other action as key events.
  if ((vk == 0x26 || vk == 0x28) && vk2 == 0) {
    return "<arrow " + Hex(vk) + ">";
  }
  return vk2 == 0 ? "<vk " + Hex(vk) + ">" : "<vk " + Hex(vk) + "+" + Hex(vk2) + ">";
}

}  // namespace

std::string CharToken(std::uint32_t ch) {
  if (ch == 9) {
    return "<tab>";
  }
  if (ch > 0x20 && ch < 0x7F) {
    return std::string(1, static_cast<char>(ch));
  }
  char text[16];
  std::snprintf(text, sizeof text, "<u+%04x>", ch);
  return text;
}

void KeyboardModel::Flip() {
  if (layer_ == LAYER_PLAIN) {
    layer_ = LAYER_SHIFT;
  } else if (layer_ == LAYER_SHIFT) {
    layer_ = LAYER_PLAIN;
  }
}

void KeyboardModel::EndFn() {
  if (layer_ != LAYER_FNLOCK) {
    layer_ = saved_;
  }
  fnLatched_ = false;
}

std::vector<Typing> KeyboardModel::Feed(std::uint8_t b) {
  std::vector<Typing> out;
  keptRepeat_ = b == 0x55 || (shiftArmed_ && b == SCAN_SHIFT);
  if (b == 0x55 || b == 0xD5) {
    return out;  // the keyboard's own control bytes, set aside before decoding
  }
  Decode(b, &out);
  // Shift and Fn both down with nothing typed between: a tap of the Windows key, and every Shift and Fn
  // state back to rest (a one-shot Ctrl stays).
  if (shiftAlone_ && fnDown_) {
    shiftDown_ = shiftArmed_ = shiftApplied_ = fnDown_ = fnLatched_ = shiftAlone_ = false;
    layer_ = LAYER_PLAIN;
    saved_ = LAYER_PLAIN;
    out.push_back(Once("<win>"));
  }
  return out;
}

void KeyboardModel::Decode(std::uint8_t b, std::vector<Typing>* out) {
  // A one-shot Shift swaps plain and shifted for the next make that is not an arrow; Shift again cancels it.
  if (shiftArmed_ && !IsBreak(b) && !IsArrowMake(b)) {
    if (b == SCAN_SHIFT) {
      shiftArmed_ = false;
      shiftDown_ = true;
      shiftAlone_ = true;
      shiftApplied_ = false;
      return;
    }
    Flip();
    shiftArmed_ = false;
  }
  // Shift held with an arrow: the shifted arrow, once.
  if (shiftDown_ && IsArrowMake(b)) {
    const std::uint32_t vk = b == SCAN_UP ? 0x26 : b == SCAN_DOWN ? 0x28 : b == SCAN_LEFT ? 0x25 : 0x27;
    out->push_back(Once("<shift-arrow " + Hex(vk) + ">"));
    shiftArmed_ = false;
    shiftApplied_ = false;
    return;
  }
  const KeyMapEntry* row = Row(b, layer_);
  if (row == nullptr && layer_ == LAYER_CTRL && !IsBreak(b)) {
    layer_ = saved_;  // no Ctrl meaning: the key types from the layer under the Ctrl, which stays armed
    row = Row(b, layer_);
  }
  if (row == nullptr) {
    return;
  }
  if (row->bMatchLayer == 1) {
    if (IsBreak(b)) {
      return;
    }
    if (row->wOutCode < OUT_FIRST_VK) {
      shiftAlone_ = false;
      fnDown_ = false;  // a character between Shift and Fn: no chord
      if (shiftApplied_) {
        Flip();
        shiftApplied_ = false;
      }
      if (fnLatched_ && (b == SCAN_BACKSPACE || b == SCAN_ENTER)) {
        out->push_back(Once(b == SCAN_BACKSPACE ? "<delete>" : "<tab>"));
        EndFn();
        return;
      }
      if (fnLatched_) {
        EndFn();
      }
      if (ctrlOneShot_) {
        ctrlOneShot_ = false;
        layer_ = saved_;
      }
      // Enter's first typing and its repeats are both the character 13.
      const std::string token = CharToken(row->wCode);
      out->push_back({token, true, token});
      return;
    }
    if (ctrlOneShot_) {
      ctrlOneShot_ = false;
      layer_ = LAYER_PLAIN;
    }
    const std::string token = VkToken(row->wCode, row->bCompanionVk);
    out->push_back({token, true, token});
    return;
  }
  if (!IsBreak(b)) {
    if (fnLatched_ && b == SCAN_CAPS) {
      layer_ = layer_ != LAYER_FNLOCK ? LAYER_FNLOCK : saved_;
      fnLatched_ = false;
      return;
    }
    if (fnLatched_ && b == SCAN_CTRL) {
      out->push_back(Once("<start>"));
      layer_ = LAYER_PLAIN;
      fnLatched_ = false;
      return;
    }
    if (row->wOutCode >= OUT_APP1 && row->wOutCode <= OUT_APP4) {
      out->push_back(Once("<app" + std::to_string(row->wOutCode - OUT_APP1 + 1) + ">"));
      return;
    }
  }
  Modifier(b);
}

void KeyboardModel::Modifier(std::uint8_t b) {
  switch (b) {
    case SCAN_SHIFT:
      shiftDown_ = shiftAlone_ = shiftArmed_ = shiftApplied_ = true;
      break;
    case SCAN_SHIFT | kBreak:
      shiftDown_ = shiftAlone_ = false;
      break;
    case SCAN_CAPS:
      if (!ctrlOneShot_) {
        if (layer_ == LAYER_SHIFT) {
          layer_ = LAYER_PLAIN;
        } else if (layer_ != LAYER_FNLOCK) {
          layer_ = LAYER_SHIFT;
        }
      }
      break;
    case SCAN_FN:
      if (!ctrlOneShot_) {
        if (!fnLatched_ && layer_ != LAYER_FNLOCK) {
          saved_ = layer_;
        }
        fnDown_ = fnLatched_ = true;
        if (layer_ != LAYER_FNLOCK) {
          layer_ = LAYER_FN;
        }
      }
      break;
    case SCAN_FN | kBreak:
      fnDown_ = false;
      break;
    case SCAN_CTRL:
      if (layer_ == LAYER_CTRL) {
        layer_ = saved_;
      } else if (layer_ != LAYER_FNLOCK) {
        saved_ = layer_;
        ctrlOneShot_ = true;
        layer_ = LAYER_CTRL;
      }
      break;
    default:
      break;
  }
}

}  // namespace keymodel
