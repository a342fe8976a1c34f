// The receive loop. It sleeps in the port wait between bursts and never polls; the reads return at once.
//
// Every byte of a burst is handled, in the order received: keeping only the last one would lose keys and
// could leave Shift or Fn noted as down when a dropped byte was its release.
#include "keypath/reader_thread.h"

#include "keypath/key_decoder.h"
#include "keypath/key_state.h"
#include "keypath/owed_typings.h"

std::uint8_t g_nRxByte = 0;
std::atomic<std::uint32_t> g_bPortFailed{0};
std::atomic<plat::Handle> g_hPortFailedWake{0};
std::atomic<std::uint32_t> g_bReaderTakingInput{0};

// The port first: a byte that leaves it between the two looks was taken by a reader that had set the flag
// before its read, so the second look sees it.
bool ReaderHasUndecodedInput() {
  return plat::SerialInputPending(g_hComPort) || g_bReaderTakingInput != 0;
}

void ResetReaderState() {
  g_nRxByte = 0;
  g_bPortFailed = 0;
  g_hPortFailedWake = 0;
  g_bReaderTakingInput = 0;
}

namespace {

constexpr std::uint32_t kFirstWaitMask =
    plat::COMM_EV_RXCHAR | plat::COMM_EV_CTS | plat::COMM_EV_DSR | plat::COMM_EV_RLSD | plat::COMM_EV_RING;

// One received byte. The lock is taken per byte, so the output thread can copy the state between two bytes
// of a burst but never in the middle of one. True when the byte left a key owed its first typing.
bool HandleReceivedByte(std::uint8_t b) {
  if (b == KBD_CONTROL_SOUND) {
    plat::PlaySystemSound(plat::SOUND_KEYBOARD_CONTROL);
    return false;
  }
  if (b == KBD_CONTROL_IGNORE) {
    return false;
  }

  plat::EnterLock(&g_csKeyState);
  const std::uint32_t owedBefore = OwedTypingCount();
  if (g_bLowerInputPanelPerByte == 1) {
    plat::ShowInputPanel(0);
  }
  if ((b & 0x80) == 0) {
    plat::ResetIdleTimer();  // typing keeps the handheld awake
  }
  DecodeKeyByte(b);
  const bool owesTyping = OwedTypingCount() > owedBefore;
  plat::LeaveLock(&g_csKeyState);
  return owesTyping;
}

// The loop ends because the port was closed, or failed. Whoever closes it holds g_csKeyState until it has
// set g_hComPort to -1; taking the lock once waits for that, so the output thread, woken here, finds the
// port closed and ends instead of sleeping on. A port still marked open after that was not closed by its
// owner: the device is gone, which the owner is told of.
std::uint32_t EndReader() {
  g_bReaderTakingInput = 0;
  plat::EnterLock(&g_csKeyState);
  const bool failed = g_hComPort != plat::kInvalidHandle;
  if (failed) {
    g_bPortFailed = 1;
  }
  plat::LeaveLock(&g_csKeyState);
  WakeOutputThread();
  if (const plat::Handle wake = g_hPortFailedWake; failed && wake != 0) {
    plat::SetEvent(wake);
  }
  return 0;
}

// A stop takes no byte from the port that could not be decoded: the flag of a byte taken is set before the
// look at the stop, and the stop looks at the flag after setting its own, so one of the two sees the other.
bool ReadOneByte() {
  g_bReaderTakingInput = 1;
  if (g_bKeyPathStopping != 0) {
    return false;
  }
  std::uint32_t bytesRead = 0;
  return plat::ReadPort(g_hComPort, &g_nRxByte, 1, &bytesRead) && bytesRead == 1;
}

}  // namespace

std::uint32_t ReaderThread() {
  plat::SetCommEventMask(g_hComPort, kFirstWaitMask);
  // One handle for the program's life: the settings program starts a reader at every enable, and a handle
  // made per start would never be closed.
  if (g_hBacklightEvent == 0) {
    g_hBacklightEvent = plat::CreateNamedEvent(u"BackLightChangeEvent", false, false);
  }
  if (g_hComPort == plat::kInvalidHandle) {
    return 0;
  }

  bool narrowed = false;
  for (;;) {
    std::uint32_t events = 0;
    if (!plat::WaitCommEvent(g_hComPort, &events)) {
      return EndReader();  // the port was closed under us
    }
    // The wider mask was for the first wait only; from now on only received characters wake us. Set once:
    // every setting is a call into the system that a key would wait behind.
    if (!narrowed) {
      plat::SetCommEventMask(g_hComPort, plat::COMM_EV_RXCHAR);
      narrowed = true;
    }

    if ((events & plat::COMM_EV_RXCHAR) != 0) {
      // Before the first read: from here until the burst is decoded, what the port held counts as unread.
      g_bReaderTakingInput = 1;
      g_nRxByte = 0;
      bool any = false;
      bool unannounced = false;  // decoded since the output thread was last woken
      while (ReadOneByte()) {
        any = true;
        // A key to type is announced at once: it goes out while this thread still reads, not after the
        // read that finds the burst at its end.
        if (HandleReceivedByte(g_nRxByte)) {
          WakeOutputThread();
          unannounced = false;
        } else {
          unannounced = true;
        }
      }
      // A wake-up with nothing to read still decodes a 0, which stops a repeat in progress.
      if (!any) {
        HandleReceivedByte(0);
        unannounced = true;
      }
      // Every other change of what the output thread looks at (a release, the modifiers, the chord's flags)
      // is announced once the burst is decoded: Shift, Fn and the key after them that arrive together read
      // as they were sent, whatever the two threads' timing.
      g_bReaderTakingInput = 0;
      if (unannounced) {
        WakeOutputThread();
      }
    }
    if (g_hComPort == plat::kInvalidHandle) {
      return EndReader();
    }
    if (g_bKeyPathStopping != 0) {
      return 0;  // stopped between two bursts: nothing failed, nothing more is read
    }
  }
}
