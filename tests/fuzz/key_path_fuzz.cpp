// libFuzzer target: arbitrary bytes through the key path on the simulated handheld.
//
// The input is read twice. First every byte goes straight to the decoder, and the shared key state is
// checked after each one. Then the same input becomes a timed script for the whole key path (receive loop,
// decoder, output thread) after two bytes that choose the windows and the timing: pairs of (gap, byte), the
// gap's low seven bits being the ms before the byte, and a gap with its top bit set keeping the byte in the
// burst before it. The state is checked whenever the simulation stands still between bursts. At the end:
// no simulator error, no typing owed, at least one typing by the output thread for every make that made an
// action pending (less those the full ring dropped), never a character 0 posted, and no key left held once
// the threads are ended as the programs end them. Any broken invariant aborts with a message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "keypath/key_decoder.h"
#include "keypath/key_injection.h"
#include "keypath/key_map.h"
#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "keypath/owed_typings.h"
#include "keypath/reader_thread.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/fuzz/state_predicates.h"
#include "tests/support/sim_checks.h"

namespace {

[[noreturn]] void Broken(const char* what, const char* phase, std::size_t at) {
  std::fprintf(
      stderr,
      "invariant broken (%s, byte %zu): %s\n  layer %x saved %x pending %x vkmode %u vk %x vk2 %x make %x\n"
      "  fnlatched %u fndown %u shiftdown %u shiftalone %u shiftarmed %u shiftapplied %u ctrl %u\n",
      phase, at, what, g_nLayer, g_nSavedLayer, g_nPendingChar, g_bVkMode, g_nPendingVk, g_nPendingVk2,
      g_nPendingMake, g_bFnLatched, g_bFnDown, g_bShiftDown, g_bShiftAlone, g_bShiftArmed, g_bShiftApplied,
      g_bCtrlLayer);
  std::abort();
}

// Whether some row of the table types `ch` from make code `make`, or sends (vk, vk2) from it.
bool RowTypes(std::uint32_t make, std::uint32_t ch) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (row->bScan == make && row->bMatchLayer == 1 && row->wOutCode < OUT_FIRST_VK && row->wCode == ch)
      return true;
  }
  return false;
}
bool RowSends(std::uint32_t make, std::uint32_t vk, std::uint32_t vk2) {
  for (const KeyMapEntry* row = g_KeyMap; row->wOutCode != 0; ++row) {
    if (row->bScan == make && row->bMatchLayer == 1 && row->wOutCode >= OUT_FIRST_VK && row->wCode == vk &&
        row->bCompanionVk == vk2) {
      return true;
    }
  }
  return false;
}

// Called with the key-state lock held.
void CheckState(const char* phase, std::size_t at) {
  if (!IsLayer(g_nLayer)) Broken("layer is not a layer code", phase, at);
  if (g_nSavedLayer != LAYER_PLAIN && g_nSavedLayer != LAYER_SHIFT)
    Broken("saved layer not plain or shifted", phase, at);
  const std::uint32_t flags[] = {g_bVkMode,     g_bFnLatched,  g_bFnDown,       g_bShiftDown,
                                 g_bShiftAlone, g_bShiftArmed, g_bShiftApplied, g_bCtrlLayer};
  for (std::uint32_t flag : flags) {
    if (!IsFlag(flag)) Broken("a flag is neither 0 nor 1", phase, at);
  }
  if ((g_bVkMode == 1) != (g_nPendingChar == 255))
    Broken("virtual-key mode without 255, or 255 without it", phase, at);
  if (g_bVkMode == 1 && !RowSends(g_nPendingMake, g_nPendingVk, g_nPendingVk2)) {
    Broken("pending virtual-key action is not the row of its make", phase, at);
  }
  if (g_bVkMode == 0 && g_nPendingChar != 0 && !RowTypes(g_nPendingMake, g_nPendingChar)) {
    Broken("pending character is not a row of its make", phase, at);
  }
  if (g_nPendingChar == 0 && g_nPendingVk != 0 && g_nPendingVk != 0x26 && g_nPendingVk != 0x28) {
    Broken("a virtual key is noted with nothing pending that is not a shifted up or down arrow", phase, at);
  }
  if (g_nLayer == LAYER_CTRL && g_bCtrlLayer != 1) Broken("Ctrl layer without the one-shot Ctrl", phase, at);
  if (g_nLayer == LAYER_FN && g_bFnLatched != 1) Broken("Fn layer without the latched Fn", phase, at);
}

void FreshWorld(std::uint8_t variant) {
  sim::Options options;
  options.seed = 1 + (variant >> 4);
  sim::Reset(options);
  ResetKeyState();
  InitKeyState();
  if (variant & 1) sim::AddForeignWindow(u"MNU", u"");
  if (variant & 2) sim::AddForeignWindow(u"", u"Quiver");
  if (variant & 4)
    sim::SetForegroundWindow(sim::AddForeignWindow(u"App", (variant & 8) ? u"Notes" : u"Notizen"));
  g_bSoundOn = (variant >> 3) & 1;
}

void DecodeDirectly(const std::uint8_t* data, std::size_t size) {
  FreshWorld(size > 0 ? data[0] : 0);
  for (std::size_t i = 0; i < size; ++i) {
    plat::EnterLock(&g_csKeyState);
    DecodeKeyByte(data[i]);
    CheckState("decoder", i);
    plat::LeaveLock(&g_csKeyState);
  }
}

void RunWholeKeyPath(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  FreshWorld(data[0]);
  sim::AddSerialPort(u"COM1:");
  g_nRepeatInterval = 100 + (data[1] % 8) * 25;
  g_nRepeatDelay = 200 + (data[1] >> 3) % 4 * 50;
  g_hComPort = plat::OpenSerialPort(u"COM1:");
  plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 0, 0};
  plat::SetCommTimeouts(g_hComPort, &timeouts);
  StartKeyPath();

  // Bursts at their times; the simulation is stopped after each one to look at the state.
  std::uint32_t t = 1;
  std::vector<std::uint32_t> times;
  std::vector<std::uint8_t> burst;
  for (std::size_t i = 2; i + 1 < size; i += 2) {
    std::uint8_t gap = data[i];
    if ((gap & 0x80) != 0 && !burst.empty()) {
      burst.push_back(data[i + 1]);
      continue;
    }
    if (!burst.empty()) {
      sim::FeedBytes(u"COM1:", t, burst);
      times.push_back(t);
      burst.clear();
    }
    t += 1 + (gap & 0x7F);
    burst.push_back(data[i + 1]);
  }
  if (!burst.empty()) {
    sim::FeedBytes(u"COM1:", t, burst);
    times.push_back(t);
  }
  for (std::size_t k = 0; k < times.size(); ++k) {
    sim::RunUntil(times[k]);
    plat::EnterLock(&g_csKeyState);
    CheckState("key path", k);
    plat::LeaveLock(&g_csKeyState);
  }
  // Time for the last key's delay and a repeat or two; the cap itself is reached within the script when the
  // fuzzer makes long gaps. Every virtual millisecond costs thread switches, so the tail stays short.
  sim::RunUntil(t + 600);
  plat::EnterLock(&g_csKeyState);
  CheckState("key path, at rest", times.size());
  if (OwedTypingCount() != 0) Broken("typings still owed at rest", "key path, at rest", times.size());
  const std::uint32_t typingsOwed = g_nMakeCount - g_nOwedTypingsDropped;
  plat::TerminateThread(g_hOutputThread, 0);
  plat::TerminateThread(g_hReaderThread, 0);
  ReleaseKeysHeldByOutput();
  plat::LeaveLock(&g_csKeyState);
  for (const std::string& problem : sim::Errors()) {
    std::fprintf(stderr, "simulator: %s\n", problem.c_str());
    std::abort();
  }
  // Each first typing by the output thread ends with its pulse; so does each action of the decoder's own
  // that presses the Windows key (the chord, an application key). Every effect is the output thread's: the
  // reader types nothing.
  std::uint32_t outputPulses = 0, outputChords = 0;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.kind == sim::EffectKind::Post && (e.flags & KEYSTATE_RELEASE) == 0 && e.count > 0 && e.ch == 0) {
      Broken("a character 0 was posted", "key path", times.size());
    }
    if (e.thread != g_hOutputThread) {
      // Only the lifting of what an ended output thread left down comes from elsewhere, and lifts only.
      const bool press = e.kind == sim::EffectKind::Key && e.flags == plat::KEYEVENT_DOWN;
      if (press || e.kind == sim::EffectKind::Post || e.kind == sim::EffectKind::Mouse)
        Broken("a thread other than the output thread typed", "key path", times.size());
      continue;
    }
    if (e.kind == sim::EffectKind::Pulse) ++outputPulses;
    if (e.kind == sim::EffectKind::Key && e.vk == VK_LWIN && e.flags == plat::KEYEVENT_DOWN) ++outputChords;
  }
  if (outputPulses - outputChords < typingsOwed) Broken("a make was never typed", "key path", times.size());
  const std::string unbalanced = sim_checks::UnbalancedKeys();
  if (!unbalanced.empty()) {
    std::fprintf(stderr, "keys left held: %s\n", unbalanced.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;  // longer inputs add nothing that shorter ones do not, and cost time
  DecodeDirectly(data, size);
  RunWholeKeyPath(data, size);
  return 0;
}
