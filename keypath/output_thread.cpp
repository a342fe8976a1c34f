// The output thread. It sleeps until the decoder wakes it, and types from copies taken under the lock: the
// lock is never held while it waits, injects, pulses, clicks or reads the window title, so the reader never
// waits for typing.
#include "keypath/output_thread.h"

#include "keypath/key_injection.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"
#include "keypath/owed_typings.h"

namespace {

KeyAction CopyPendingAction() {
  plat::EnterLock(&g_csKeyState);
  KeyAction copy{g_nPendingChar, g_bVkMode, g_nPendingVk, g_nPendingVk2, g_bShiftDown, g_nMakeCount};
  plat::LeaveLock(&g_csKeyState);
  return copy;
}

bool TakeOwedTypingLocked(KeyAction* key) {
  plat::EnterLock(&g_csKeyState);
  bool owed = TakeOwedTyping(key);
  plat::LeaveLock(&g_csKeyState);
  return owed;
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

// Waits for the wake-up event for up to `timeoutMs` (plat::kWaitForever: without a time-out). True when
// woken. Should the program have no event, it falls back to sleeping one poll period at a time.
bool WaitForWake(std::uint32_t timeoutMs) {
  plat::Handle wake = g_hOutputWake;
  if (wake == 0) {
    plat::Sleep(timeoutMs < OUTPUT_POLL_MS ? timeoutMs : OUTPUT_POLL_MS);
    return true;  // as if woken: the caller looks again
  }
  return plat::WaitEvent(wake, timeoutMs);
}

// Nothing to do: no first typing owed, no chord, the port open. Sleeps without a time-out until the decoder
// (or the closing of the port) wakes the thread; a wake-up used up by an earlier wait was for a change that
// this test sees, so none is missed.
void WaitForWork() {
  for (;;) {
    plat::EnterLock(&g_csKeyState);
    bool work = OwedTypingCount() != 0 || (g_bShiftAlone == 1 && g_bFnDown == 1);
    plat::LeaveLock(&g_csKeyState);
    if (work || g_hComPort == plat::kInvalidHandle) {
      return;
    }
    WaitForWake(plat::kWaitForever);
  }
}

// Waits `totalMs` (read afresh at every slice) in 50 slices, ending early once `ended(makeCount)` holds. The
// slices end at deadlines counted from `start`, the instant of the typing that the wait follows, so neither
// what the thread does after the typing (the feedback, the window title) nor a late wake-up adds to the
// delay or the interval; a byte wakes the thread at once, so a release or a new key ends the wait at once.
void WaitSlices(std::uint64_t start, std::uint32_t makeCount, bool (*ended)(std::uint32_t),
                const std::atomic<std::uint32_t>* totalMs, std::uint32_t fixedMs) {
  std::uint64_t waitedFor = start;  // the deadline of the last wait
  for (std::uint32_t slice = 1; slice <= OUTPUT_WAIT_SLICES; ++slice) {
    if (ended(makeCount)) {
      return;
    }
    const std::uint32_t sliceMs = (totalMs != nullptr ? totalMs->load() : fixedMs) / OUTPUT_WAIT_SLICES;
    for (;;) {
      const std::uint64_t now = plat::GetMonotonicMs();
      // Far past the deadline waited for: the program was kept from running, the reader too, and a release
      // may wait unread in the port. That time is not taken for the key being held; the rest of the wait
      // runs from now, so that the reader can catch up before a repeat is typed.
      if (now > waitedFor + OUTPUT_STALL_MS) {
        start += now - waitedFor;
      }
      waitedFor = start + std::uint64_t{slice} * sliceMs;
      if (now >= waitedFor || !WaitForWake(static_cast<std::uint32_t>(waitedFor - now))) {
        break;  // this slice is over
      }
      if (ended(makeCount)) {
        return;
      }
    }
  }
}

bool KeyNoLongerPending(std::uint32_t makeCount) {
  return !SameKeyPending(makeCount);
}

// In the note-taking program the first delay is a fixed 200 ms that a release does not cut short; only a
// new key ends it early, so that the new key is not kept waiting.
void WaitNotesDelay(std::uint64_t typedAt, std::uint32_t makeCount) {
  WaitSlices(typedAt, makeCount, NewKeyMade, nullptr, OUTPUT_NOTES_DELAY_MS);
}

void WaitWhileSameKey(std::uint64_t typedAt, std::uint32_t makeCount,
                      const std::atomic<std::uint32_t>& totalMs) {
  WaitSlices(typedAt, makeCount, KeyNoLongerPending, &totalMs, 0);
}

void TypeFirst(const KeyAction& key) {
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
void TypeRepeat(const KeyAction& key) {
  if (IsUpOrDown(key.vk)) {
    PostArrowKey(key.vk, key.shiftDown, &g_keysHeldByOutput);
  } else if (key.vkMode != 0) {
    InjectPendingVk(key.vk, key.vk2, &g_keysHeldByOutput);
  } else {
    g_nKeyStateFlags = KEYSTATE_PRESS;
    PostCharacter(key.ch, &g_keysHeldByOutput);
  }
}

// One pass: the chord test, the wait, and for the oldest owed key its first typing; for a key that is still
// the last one made, its delay and repeat run.
void OutputPass(plat::Char (&title)[TITLE_BUFFER_CHARS]) {
  HandleShiftFnChord();
  WaitForWork();

  // Only made keys are owed a typing. The up and down arrows that the decoder sends itself while Shift is
  // held stay noted in the pending action, but are never owed, so they are not typed a second time.
  KeyAction key;
  if (!TakeOwedTypingLocked(&key)) {
    return;
  }

  const std::uint64_t typedAt = plat::GetMonotonicMs();
  TypeFirst(key);
  Feedback();
  if (NewKeyMade(key.makeCount)) {
    return;  // a later key is owed its own first typing, which comes before any delay
  }

  GetForegroundTitle(title);
  if (TitleEquals(title, u"Notes")) {
    WaitNotesDelay(typedAt, key.makeCount);
  } else {
    WaitWhileSameKey(typedAt, key.makeCount, g_nRepeatDelay);
  }

  const std::uint32_t firstMake = key.makeCount;
  for (std::uint32_t repeat = 0;; ++repeat) {
    key = CopyPendingAction();
    if (key.ch == 0 || key.makeCount != firstMake) {
      return;
    }
    const std::uint64_t repeatedAt = plat::GetMonotonicMs();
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

    WaitWhileSameKey(repeatedAt, firstMake, g_nRepeatInterval);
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
