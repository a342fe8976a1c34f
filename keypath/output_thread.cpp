// The output thread. It sleeps until the decoder wakes it, and types from copies taken under the lock: the
// lock is never held while it waits, injects, pulses, clicks or reads the window title, so the reader never
// waits for typing.
#include "keypath/output_thread.h"

#include "keypath/key_injection.h"
#include "keypath/key_map.h"
#include "keypath/key_state.h"
#include "keypath/owed_typings.h"
#include "keypath/reader_thread.h"

namespace {

bool TakeOwedTypingLocked(KeyAction* key) {
  plat::EnterLock(&g_csKeyState);
  bool owed = TakeOwedTyping(key);
  plat::LeaveLock(&g_csKeyState);
  return owed;
}

// What has become of the key that the pass typed (the make counted `makeCount`): still pending with nothing
// newer, released, or followed by something newer that is owed or made (which must be typed first). A wait
// ends at the first outcome it is given or a later one.
enum KeyFate : std::uint32_t { KEY_STILL_PENDING, KEY_RELEASED, KEY_SOMETHING_NEWER };
KeyFate FateOfKey(std::uint32_t makeCount) {
  plat::EnterLock(&g_csKeyState);
  const bool newer = g_nMakeCount != makeCount || OwedTypingCount() != 0;
  const bool pending = g_nPendingChar != 0;
  plat::LeaveLock(&g_csKeyState);
  return newer ? KEY_SOMETHING_NEWER : pending ? KEY_STILL_PENDING : KEY_RELEASED;
}

// A stop under way, a closed port or one that failed: what is owed is typed, each key once, and nothing
// waits or repeats.
bool KeyPathEnding() {
  return g_bKeyPathStopping != 0 || g_hComPort == plat::kInvalidHandle || g_bPortFailed != 0;
}

// The key to repeat, in one locked look: true when the key made `firstMake` is still pending, nothing newer
// has been made and nothing is owed.
bool LookBeforeRepeat(std::uint32_t firstMake, KeyAction* key) {
  plat::EnterLock(&g_csKeyState);
  *key = KeyAction{g_nPendingChar, g_bVkMode, g_nPendingVk, g_nPendingVk2, g_bShiftDown, g_nMakeCount};
  const bool pending = g_nPendingChar != 0 && g_nMakeCount == firstMake && OwedTypingCount() == 0;
  plat::LeaveLock(&g_csKeyState);
  return pending;
}

bool IsUpOrDown(std::uint32_t vk) {
  return vk == VK_UP || vk == VK_DOWN;
}

void Click() {
  if (g_bSoundOn == 1) {
    plat::PlaySystemSound(plat::SOUND_KEY_CLICK);
  }
}

void Feedback() {
  plat::PulseEvent(g_hBacklightEvent);
  Click();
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

// Nothing to do: nothing owed, the port open. Sleeps without a time-out until the decoder (or the closing
// of the port, or a stop once its reader has ended) wakes the thread; a wake-up used up by an earlier wait
// was for a change that this test sees, so none is missed. While a stop waits for the reader to finish a
// byte, that byte may still be owed: the thread waits for it.
void WaitForWork() {
  for (;;) {
    plat::EnterLock(&g_csKeyState);
    bool work = OwedTypingCount() != 0;
    plat::LeaveLock(&g_csKeyState);
    if (work || g_hComPort == plat::kInvalidHandle || g_bKeyPathStopping == KEYPATH_READER_ENDED) {
      return;
    }
    WaitForWake(plat::kWaitForever);
  }
}

// Waits `totalMs` (read afresh at every slice) in 50 slices, ending early once the key's fate reaches
// `endsAt`. The slices end at deadlines counted from `start`, the instant of the typing that the wait
// follows, so neither what the thread does after the typing (the feedback, the window title) nor a late
// wake-up adds to the delay or the interval; a byte wakes the thread at once, so a release or a new key ends
// the wait at once.
//
// Every wake-up, the last slice's too, is checked for lateness. One far past what it waited for means that
// the program was kept from running, the reader too, and a release may wait unread in the port: that time
// is not taken for the key being held, the rest of the wait runs from then on, and the wait ends no sooner
// than the stall margin after the wake-up, which gives the reader the time to read what came meanwhile.
//
// The reader alone may also have been kept away while this thread ran on time: the wait then does not end
// while the port holds bytes that the reader has not decoded, or the reader has taken bytes and not yet
// decoded them, since a release among them ends the key. Whatever the length of a hiccup, short or long,
// that look at the end decides; the stall margin only keeps a long one from counting as holding time.
void WaitSlices(std::uint64_t start, std::uint32_t makeCount, KeyFate endsAt,
                const std::atomic<std::uint32_t>* totalMs, std::uint32_t fixedMs) {
  std::uint64_t waitedFor = start;       // when the thread was due to run again at the latest
  std::uint64_t notBefore = 0;           // after a stall: the end of its margin
  std::uint64_t readerAwaitedSince = 0;  // + 1: since when the last slice waits for the reader to decode
  std::uint32_t slice = 1;
  for (;;) {
    // A closed port is a stop, a failed one the keyboard gone: what is owed is typed at once, nothing waits
    // or repeats.
    if (FateOfKey(makeCount) >= endsAt || KeyPathEnding()) {
      return;
    }
    const std::uint64_t now = plat::GetMonotonicMs();
    if (now > waitedFor + OUTPUT_STALL_MS) {
      start += now - waitedFor;
      notBefore = now + OUTPUT_STALL_MS;
      // The patience with the reader counts from when this thread runs again, never through its own stall.
      readerAwaitedSince = 0;
    }
    const std::uint32_t sliceMs = (totalMs != nullptr ? totalMs->load() : fixedMs) / OUTPUT_WAIT_SLICES;
    std::uint64_t deadline = start + std::uint64_t{slice} * sliceMs;
    while (now >= deadline && slice < OUTPUT_WAIT_SLICES) {
      ++slice;
      deadline = start + std::uint64_t{slice} * sliceMs;
    }
    if (now >= deadline && now >= notBefore) {
      // The last slice is over; only bytes still undecoded in the port keep the wait going, until the
      // reader has taken them (it wakes this thread once it has decoded them) or the patience has run out.
      if (readerAwaitedSince == 0) {
        readerAwaitedSince = now + 1;  // + 1: 0 means not yet
      }
      if (now + 1 - readerAwaitedSince >= OUTPUT_READER_PATIENCE_MS || !ReaderHasUndecodedInput()) {
        return;
      }
      waitedFor = now + OUTPUT_READER_RECHECK_MS;
      WaitForWake(OUTPUT_READER_RECHECK_MS);
      continue;
    }
    waitedFor = now < deadline ? deadline : notBefore;
    WaitForWake(static_cast<std::uint32_t>(waitedFor - now));
  }
}

// In the note-taking program the first delay is a fixed 200 ms that a release does not cut short; only a
// new key ends it early, so that the new key is not kept waiting.
void WaitNotesDelay(std::uint64_t typedAt, std::uint32_t makeCount) {
  WaitSlices(typedAt, makeCount, KEY_SOMETHING_NEWER, nullptr, OUTPUT_NOTES_DELAY_MS);
}

void WaitWhileSameKey(std::uint64_t typedAt, std::uint32_t makeCount,
                      const std::atomic<std::uint32_t>& totalMs) {
  WaitSlices(typedAt, makeCount, KEY_RELEASED, &totalMs, 0);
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

// The decoder's own actions, each once, with the feedback the decoder gives it: Fn then Backspace or Enter
// only click, the Start tap and the Windows key only pulse.
void TypeDecoderAction(const KeyAction& action) {
  if (action.kind == KEYACTION_FORWARD_DELETE || action.kind == KEYACTION_TAB) {
    Click();
    if (action.kind == KEYACTION_TAB) {
      PostTabKey(&g_keysHeldByOutput);
    } else {
      PostForwardDelete(&g_keysHeldByOutput);
    }
    return;
  }
  if (action.kind == KEYACTION_START_TAP) {
    TapStartButton();
  } else if (action.kind == KEYACTION_SHIFTED_ARROW) {
    if (IsUpOrDown(action.vk)) {
      PostArrowKey(action.vk, 1, &g_keysHeldByOutput);
    } else {
      InjectShiftedArrow(action.vk, &g_keysHeldByOutput);
    }
  } else {
    InjectPendingVk(action.vk, action.vk2, &g_keysHeldByOutput);  // the Windows key, alone or with a button
  }
  plat::PulseEvent(g_hBacklightEvent);
  if (action.kind == KEYACTION_SHIFTED_ARROW || action.kind == KEYACTION_APP_KEY) {
    Click();
  }
}

// One pass: the wait for work, then the oldest owed entry; for a key's first typing that is still the last
// thing owed and still held, its delay and repeat run.
void OutputPass(plat::Char (&title)[TITLE_BUFFER_CHARS]) {
  WaitForWork();

  // Only what is owed is typed. The up and down arrows noted in the pending action while Shift is held are
  // owed as the decoder's own action and typed from that entry, never from the note.
  KeyAction key;
  if (!TakeOwedTypingLocked(&key)) {
    return;
  }
  if (key.kind != KEYACTION_FIRST_TYPING) {
    TypeDecoderAction(key);
    return;
  }

  const std::uint64_t typedAt = plat::GetMonotonicMs();
  TypeFirst(key);
  Feedback();
  if (FateOfKey(key.makeCount) == KEY_SOMETHING_NEWER) {
    return;  // what was pressed later is typed before any delay
  }

  GetForegroundTitle(title);
  if (TitleEquals(title, u"Notes")) {
    WaitNotesDelay(typedAt, key.makeCount);
  } else {
    WaitWhileSameKey(typedAt, key.makeCount, g_nRepeatDelay);
  }

  const std::uint32_t firstMake = key.makeCount;
  for (std::uint32_t repeat = 0;; ++repeat) {
    // The last look and the repeat follow each other at once: a look after which the thread was held up (the
    // release may have been read meanwhile) is made again.
    std::uint64_t repeatedAt = 0;
    for (;;) {
      const std::uint64_t lookedAt = plat::GetMonotonicMs();
      // A port whose device has gone away may have taken the key's release with it, unread.
      if (KeyPathEnding() || !plat::SerialPortAnswers(g_hComPort) || !LookBeforeRepeat(firstMake, &key)) {
        return;
      }
      repeatedAt = plat::GetMonotonicMs();
      if (repeatedAt <= lookedAt + OUTPUT_LOOK_JITTER_MS) {
        break;
      }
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

bool EndOutputThread(std::uint32_t exitCode) {
  if (g_hOutputThread != 0 && !plat::TerminateThread(g_hOutputThread, exitCode)) {
    return false;
  }
  ReleaseKeysHeldByOutput();
  return true;
}

namespace {

bool SomethingOwed() {
  plat::EnterLock(&g_csKeyState);
  const bool owed = OwedTypingCount() != 0;
  plat::LeaveLock(&g_csKeyState);
  return owed;
}

}  // namespace

// Once a stop is under way (or the port is closed), the passes go on only to type what was pressed before it,
// each key once; the thread then tells the stop that it is done.
std::uint32_t OutputThread() {
  plat::Char title[TITLE_BUFFER_CHARS];  // reused for every key
  while ((g_hComPort != plat::kInvalidHandle && g_bKeyPathStopping != KEYPATH_READER_ENDED) ||
         SomethingOwed()) {
    OutputPass(title);
  }
  if (const plat::Handle ended = g_hOutputEnded; ended != 0) {
    plat::SetEvent(ended);
  }
  return 0;
}
