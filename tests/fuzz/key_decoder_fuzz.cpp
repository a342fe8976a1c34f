// libFuzzer target: the decoder alone, without threads, fast enough for hundreds of millions of bytes.
//
// Every byte goes straight to the decoder, and the shared key state is checked after each one, together
// with what the output thread relies on: a make that makes an action pending owes exactly that action one
// first typing (or is counted as refused when the ring is full), never an action of character 0; any other
// byte owes at most one action of the decoder's own, well formed; a release changes no layer; and the owed
// record stays within its ring, in the order the bytes came. The owed typings are taken as the output
// thread would, at moments the input chooses, so that the ring fills and wraps. One simulated world serves
// every input; only the key state starts afresh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "keypath/key_decoder.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"
#include "keypath/owed_typings.h"
#include "platform/sim/sim.h"
#include "tests/fuzz/state_predicates.h"

namespace {

[[noreturn]] void Broken(const char* what, std::size_t at, std::uint8_t b) {
  std::fprintf(
      stderr,
      "invariant broken (byte %zu = %02x): %s\n  layer %x saved %x pending %x vkmode %u vk %x vk2 %x "
      "make %x count %u\n  fnlatched %u fndown %u shiftdown %u shiftalone %u shiftarmed %u "
      "shiftapplied %u ctrl %u owed %u\n",
      at, b, what, g_nLayer, g_nSavedLayer, g_nPendingChar, g_bVkMode, g_nPendingVk, g_nPendingVk2,
      g_nPendingMake, g_nMakeCount, g_bFnLatched, g_bFnDown, g_bShiftDown, g_bShiftAlone, g_bShiftArmed,
      g_bShiftApplied, g_bCtrlLayer, OwedTypingCount());
  std::abort();
}

// Whether an action is one that some table row of its make types or sends.
bool RowMakes(std::uint32_t make, const KeyAction& a) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (row->bScan != make || row->bMatchLayer != 1) continue;
    if (a.vkMode == 0 && row->wOutCode < OUT_FIRST_VK && row->wCode == a.ch && a.ch != 0) return true;
    if (a.vkMode == 1 && row->wOutCode >= OUT_FIRST_VK && a.ch == 255 && row->wCode == a.vk &&
        row->bCompanionVk == a.vk2) {
      return true;
    }
  }
  return false;
}

void CheckState(std::size_t at, std::uint8_t b) {
  if (!IsLayer(g_nLayer)) Broken("layer is not a layer code", at, b);
  if (g_nSavedLayer != LAYER_PLAIN && g_nSavedLayer != LAYER_SHIFT)
    Broken("saved layer not plain or shifted", at, b);
  const std::uint32_t flags[] = {g_bVkMode,     g_bFnLatched,  g_bFnDown,       g_bShiftDown,
                                 g_bShiftAlone, g_bShiftArmed, g_bShiftApplied, g_bCtrlLayer};
  for (std::uint32_t flag : flags) {
    if (!IsFlag(flag)) Broken("a flag is neither 0 nor 1", at, b);
  }
  if ((g_bVkMode == 1) != (g_nPendingChar == 255))
    Broken("virtual-key mode without 255, or 255 without it", at, b);
  if (g_nPendingChar != 0) {
    KeyAction pending{g_nPendingChar, g_bVkMode, g_nPendingVk, g_nPendingVk2, 0, 0};
    if (!RowMakes(g_nPendingMake, pending)) Broken("pending action is not a row of its make", at, b);
  }
  if (g_nPendingChar == 0 && g_nPendingVk != 0 && g_nPendingVk != 0x26 && g_nPendingVk != 0x28) {
    Broken("a virtual key is noted with nothing pending that is not a shifted up or down arrow", at, b);
  }
  if (g_nLayer == LAYER_CTRL && g_bCtrlLayer != 1) Broken("Ctrl layer without the one-shot Ctrl", at, b);
  if (g_nLayer == LAYER_FN && g_bFnLatched != 1) Broken("Fn layer without the latched Fn", at, b);
  if (OwedTypingCount() > OWED_TYPINGS_CAPACITY) Broken("more typings owed than the ring holds", at, b);
}

struct Before {
  std::uint32_t layer, savedLayer, ctrl, fnLatched, makeCount, owed, dropped;
};

void CheckByte(const Before& was, std::size_t at, std::uint8_t b) {
  const bool isBreak = (b & 0x80) != 0;
  if (isBreak && (g_nLayer != was.layer || g_nSavedLayer != was.savedLayer || g_bCtrlLayer != was.ctrl ||
                  g_bFnLatched != was.fnLatched)) {
    Broken("a release changed a layer or a one-shot", at, b);
  }
  const std::uint32_t made = g_nMakeCount - was.makeCount;
  if (made > 1 || (made == 1 && isBreak)) Broken("not one make per make byte", at, b);
  const std::uint32_t owedMore = OwedTypingCount() - was.owed;
  const std::uint32_t droppedMore = g_nOwedTypingsDropped - was.dropped;
  if (owedMore + droppedMore > 1) Broken("one byte owes more than one entry", at, b);
  if (made == 1 && owedMore + droppedMore != 1)
    Broken("a make that made an action pending owes it no typing", at, b);
  if (made == 1 && (g_nPendingChar == 0 || g_nPendingMake != b))
    Broken("a make counted but nothing pending", at, b);
}

// Whether an action of the decoder's own names what it types: an arrow, an application button, the
// Windows key, or nothing for the fixed sequences.
bool DecoderActionWellFormed(const KeyAction& a) {
  switch (a.kind) {
    case KEYACTION_SHIFTED_ARROW:
      return a.vk >= 0x25 && a.vk <= 0x28 && a.vk2 == 0;
    case KEYACTION_APP_KEY:
      return a.vk == 0x5B && a.vk2 >= 0xC1 && a.vk2 <= 0xC4;
    case KEYACTION_WINDOWS_KEY:
      return a.vk == 0x5B && a.vk2 == 0;
    case KEYACTION_FORWARD_DELETE:
    case KEYACTION_TAB:
    case KEYACTION_START_TAP:
      return a.vk == 0 && a.vk2 == 0;
    default:
      return false;
  }
}

// Takes the owed typings as the output thread does: a first typing must be the action of a row, never
// character 0, and each comes after every make before it; the decoder's own actions come between them in
// the order of their bytes.
void TypeOwed(std::size_t at, std::uint8_t b) {
  KeyAction owed;
  std::uint32_t last = 0;
  bool any = false;
  while (TakeOwedTyping(&owed)) {
    if (owed.kind == KEYACTION_FIRST_TYPING) {
      if (owed.ch == 0) Broken("a character 0 is owed", at, b);
      if (owed.vkMode > 1 || (owed.vkMode == 1) != (owed.ch == 255))
        Broken("an owed action is malformed", at, b);
      if (any && owed.makeCount <= last) Broken("owed typings out of order", at, b);
    } else {
      if (owed.ch != 0 || owed.vkMode != 0 || !DecoderActionWellFormed(owed))
        Broken("an action of the decoder's own is malformed", at, b);
      if (any && owed.makeCount < last) Broken("an action of the decoder's own out of order", at, b);
    }
    last = owed.makeCount;
    any = true;
  }
}

// Bytes decoded over the whole run, printed at the end: the measure of a long run.
std::uint64_t g_bytesDecoded = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    sim::Reset();
    InitKeyState();
    std::atexit([] {
      std::fprintf(stderr, "key_decoder_fuzz: %llu bytes decoded\n",
                   static_cast<unsigned long long>(g_bytesDecoded));
    });
    return true;
  }();
  (void)ready;
  g_bytesDecoded += size;
  ResetKeyState();
  g_bSoundOn = size > 0 ? data[0] & 1 : 0;
  std::size_t sinceTrace = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    const Before was{g_nLayer,     g_nSavedLayer,     g_bCtrlLayer,         g_bFnLatched,
                     g_nMakeCount, OwedTypingCount(), g_nOwedTypingsDropped};
    DecodeKeyByte(b);
    CheckState(i, b);
    CheckByte(was, i, b);
    // The output thread catches up at the bytes the input says, so the ring fills, wraps and overflows.
    if (b == 0x39 || b == 0xB9) TypeOwed(i, b);
    if (++sinceTrace == 4096) {
      sim::ClearTrace();
      sinceTrace = 0;
    }
  }
  TypeOwed(size, 0);
  sim::ClearTrace();
  return 0;
}
