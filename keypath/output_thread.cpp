// The output thread. It polls the shared key state and types from a copy taken under the lock: the lock is
// never held while it sleeps, injects, pulses, clicks or reads the window title, so the reader never waits
// for typing.
#include "keypath/output_thread.h"

#include "keypath/key_injection.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"

namespace {

// The pending action as one pass saw it, and which make it came from.
struct PendingCopy {
  std::uint32_t ch;
  std::uint32_t vkMode;
  std::uint32_t vk;
  std::uint32_t vk2;
  std::uint32_t shiftDown;
  std::uint32_t makeCount;
};

PendingCopy CopyPendingAction() {
  plat::EnterLock(&g_csKeyState);
  PendingCopy copy{g_nPendingChar, g_bVkMode, g_nPendingVk, g_nPendingVk2, g_bShiftDown, g_nMakeCount};
  plat::LeaveLock(&g_csKeyState);
  return copy;
}

// Whether the key the pass is typing is still pending: not released, and not replaced by a newer make.
bool SameKeyPending(std::uint32_t makeCount) {
  plat::EnterLock(&g_csKeyState);
  bool same = g_nPendingChar != 0 && g_nMakeCount == makeCount;
  plat::LeaveLock(&g_csKeyState);
  return same;
}

bool NewKeyMade(std::uint32_t makeCount) {
  plat::EnterLock(&g_csKeyState);
  bool changed = g_nMakeCount != makeCount;
  plat::LeaveLock(&g_csKeyState);
  return changed;
}

bool IsUpOrDown(std::uint32_t vk) {
  return vk == VK_UP || vk == VK_DOWN;
}

void Feedback() {
  plat::PulseEvent(g_hBacklightEvent);
  if (g_bSoundOn == 1) {
    plat::PlaySystemSound(plat::SOUND_KEY_CLICK);
  }
}

// Shift and Fn down together with no character between: the Windows key, and every Shift and Fn state
// back to rest. A one-shot Ctrl and the pending action are not part of the chord and stay.
void HandleShiftFnChord() {
  plat::EnterLock(&g_csKeyState);
  bool chord = g_bShiftAlone == 1 && g_bFnDown == 1;
  if (chord) {
    g_bShiftDown = 0;
    g_bShiftArmed = 0;
    g_bShiftApplied = 0;
    g_bFnDown = 0;
    g_nLayer = LAYER_PLAIN;
    g_bFnLatched = 0;
    g_bShiftAlone = 0;
    g_nSavedLayer = LAYER_PLAIN;
  }
  plat::LeaveLock(&g_csKeyState);
  if (!chord) {
    return;
  }
  InjectPendingVk(VK_LWIN, 0, &g_keysHeldByOutput);  // the Windows key pressed and released
  plat::PulseEvent(g_hBacklightEvent);
}

void TypeFirst(const PendingCopy& key) {
  if (key.vkMode != 0) {
    if (IsUpOrDown(key.vk)) {
      PostArrowKey(key.vk, key.shiftDown, &g_keysHeldByOutput);
    } else {
      InjectPendingVk(key.vk, key.vk2, &g_keysHeldByOutput);
    }
  } else if (key.ch == VK_RETURN) {
    PostEnterKey(&g_keysHeldByOutput);
  } else {
    g_nKeyStateFlags = KEYSTATE_PRESS;
    PostCharacter(key.ch, &g_keysHeldByOutput);
  }
}

// Repeats take Enter as a plain character and send up and down arrows by their own routine in either mode.
void TypeRepeat(const PendingCopy& key) {
  if (IsUpOrDown(key.vk)) {
    PostArrowKey(key.vk, key.shiftDown, &g_keysHeldByOutput);
  } else if (key.vkMode != 0) {
    InjectPendingVk(key.vk, key.vk2, &g_keysHeldByOutput);
  } else {
    g_nKeyStateFlags = KEYSTATE_PRESS;
    PostCharacter(key.ch, &g_keysHeldByOutput);
  }
}

// Sleeps `slices` slices of `sliceMs` (read afresh), ending early when the key is released or replaced.
void WaitWhileSameKey(std::uint32_t makeCount, const std::atomic<std::uint32_t>& totalMs) {
  for (std::uint32_t slice = 0; slice < OUTPUT_WAIT_SLICES; ++slice) {
    if (!SameKeyPending(makeCount)) {
      return;
    }
    plat::Sleep(totalMs / OUTPUT_WAIT_SLICES);
  }
}

// In the note-taking program the first delay is a fixed 200 ms that a release does not cut short; only a
// new key ends it early, so that the new key is not kept waiting.
void WaitNotesDelay(std::uint32_t makeCount) {
  for (std::uint32_t slice = 0; slice < OUTPUT_WAIT_SLICES; ++slice) {
    if (NewKeyMade(makeCount)) {
      return;
    }
    plat::Sleep(OUTPUT_NOTES_DELAY_MS / OUTPUT_WAIT_SLICES);
  }
}

// One pass: the chord test, the poll, and for a pending key its first typing, delay and repeat run.
void OutputPass(plat::Char (&title)[TITLE_BUFFER_CHARS]) {
  HandleShiftFnChord();
  plat::Sleep(OUTPUT_POLL_MS);

  PendingCopy key = CopyPendingAction();
  // While Shift is held the decoder sends up and down itself and leaves the arrow noted: not ours to type.
  if (key.ch == 0 && (key.vk == 0 || key.shiftDown == 1)) {
    return;
  }

  TypeFirst(key);
  Feedback();

  GetForegroundTitle(title);
  if (TitleEquals(title, u"Notes")) {
    WaitNotesDelay(key.makeCount);
  } else {
    WaitWhileSameKey(key.makeCount, g_nRepeatDelay);
  }

  const std::uint32_t firstMake = key.makeCount;
  for (std::uint32_t repeat = 0;; ++repeat) {
    key = CopyPendingAction();
    if (key.ch == 0 || key.makeCount != firstMake) {
      return;
    }
    TypeRepeat(key);
    Feedback();

    // The check and the clearing at the cap are one locked step, so a key pressed in between is never
    // cleared along with the one that reached the cap.
    plat::EnterLock(&g_csKeyState);
    bool stillPending = g_nPendingChar != 0 && g_nMakeCount == firstMake;
    bool capped = stillPending && repeat == OUTPUT_REPEAT_CAP - 1;
    if (capped) {
      g_nPendingChar = 0;
      g_bVkMode = 0;
      g_nPendingVk = 0;
    }
    plat::LeaveLock(&g_csKeyState);
    if (!stillPending || capped) {
      return;
    }

    WaitWhileSameKey(firstMake, g_nRepeatInterval);
  }
}

}  // namespace

void ReleaseKeysHeldByOutput() {
  for (std::uint32_t vk = 0; vk < 256; ++vk) {
    if (g_keysHeldByOutput.down[vk].exchange(0) != 0) {
      plat::InjectKeyEvent(static_cast<std::uint8_t>(vk), 0, plat::KEYEVENT_UP, 0);
    }
  }
}

std::uint32_t OutputThread() {
  if (g_hComPort == plat::kInvalidHandle) {
    return 0;
  }
  plat::Char title[TITLE_BUFFER_CHARS];  // reused for every key
  do {
    OutputPass(title);
  } while (g_hComPort != plat::kInvalidHandle);
  return 0;
}
