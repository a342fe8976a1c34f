// The shared key state with its start values.
#include "keypath/key_state.h"

#include "keypath/key_map.h"
#include "keypath/key_path.h"
#include "keypath/owed_typings.h"
#include "keypath/reader_thread.h"

// Holds what the decoding reader and the typing output thread share, and brings it back to start
// values at two depths. ForgetDecoderState clears what decoding carries from byte to byte;
// ResetKeyState goes on to settings, handles and the other key-path files' own state. InitKeyState
// has to run again after a full reset, since that zeroes both event handles.
std::uint32_t g_nPendingChar = 0;
std::uint32_t g_bVkMode = 0;
std::uint32_t g_nPendingVk = 0;
std::uint32_t g_nPendingVk2 = 0;
std::uint32_t g_nPendingMake = 0;
std::uint32_t g_nMakeCount = 0;

std::uint32_t g_nLayer = LAYER_PLAIN;
std::uint32_t g_nSavedLayer = LAYER_PLAIN;
std::uint32_t g_bFnLatched = 0;
std::uint32_t g_bFnDown = 0;
std::uint32_t g_bShiftDown = 0;
std::uint32_t g_bShiftAlone = 0;
std::uint32_t g_bShiftArmed = 0;
std::uint32_t g_bShiftApplied = 0;
std::uint32_t g_bCtrlLayer = 0;

plat::Lock g_csKeyState;

std::atomic<std::uint32_t> g_bSoundOn{0};
std::atomic<std::uint32_t> g_nRepeatInterval{0};
std::atomic<std::uint32_t> g_nRepeatDelay{0};
std::atomic<plat::Handle> g_hBacklightEvent{0};
// Starts as closed, so a StopKeyPath before the first start returns true at once.
std::atomic<plat::Handle> g_hComPort{plat::kInvalidHandle};
std::atomic<std::uint32_t> g_bLowerInputPanelPerByte{0};
std::atomic<plat::Handle> g_hOutputWake{0};
std::atomic<plat::Handle> g_hOutputEnded{0};
std::atomic<std::uint32_t> g_bKeyPathStopping{0};

std::uint32_t g_nKeyStateFlags = 1;
HeldKeys g_keysHeldByOutput{};

plat::Handle g_hReaderThread = 0;
plat::Handle g_hOutputThread = 0;

void InitKeyState() {
  plat::InitLock(&g_csKeyState);
  // Once per program: threads may already wait on it.
  if (g_hOutputWake == 0) {
    // If this yields 0, the output thread polls every OUTPUT_POLL_MS instead.
    g_hOutputWake = plat::CreateAutoResetEvent();
  }
  if (g_hOutputEnded == 0) {
    // While this is 0, StopKeyPath skips its wait for owed typings.
    g_hOutputEnded = plat::CreateAutoResetEvent();
  }
}

void WakeOutputThread() {
  plat::Handle wake = g_hOutputWake;
  if (wake != 0) {
    // The event stays set until a wait consumes it, so a wake-up sent while the thread is typing
    // is not lost.
    plat::SetEvent(wake);
  }
}

// g_nMakeCount runs on: it is only compared for equality, so its value needs no fresh start.
void ForgetDecoderState() {
  g_nPendingChar = 0;
  g_bVkMode = 0;
  g_nPendingVk = 0;
  g_nPendingVk2 = 0;
  g_nPendingMake = 0;
  g_nLayer = LAYER_PLAIN;
  g_nSavedLayer = LAYER_PLAIN;
  g_bFnLatched = 0;
  g_bFnDown = 0;
  g_bShiftDown = 0;
  g_bShiftAlone = 0;
  g_bShiftArmed = 0;
  g_bShiftApplied = 0;
  g_bCtrlLayer = 0;
}

void ResetKeyState() {
  ForgetDecoderState();
  g_nMakeCount = 0;
  g_bSoundOn = 0;
  g_nRepeatInterval = 0;
  g_nRepeatDelay = 0;
  g_hBacklightEvent = 0;
  g_hComPort = plat::kInvalidHandle;
  g_bLowerInputPanelPerByte = 0;
  g_hOutputWake = 0;
  g_hOutputEnded = 0;
  g_bKeyPathStopping = 0;
  g_nKeyStateFlags = 1;
  // Drops the flags without injecting any key-up, unlike ReleaseKeysHeldByOutput.
  for (std::atomic<std::uint8_t>& key : g_keysHeldByOutput.down) {
    key = 0;
  }
  // Nothing is ended or closed here, and EndWorkers takes 0 as already ended, so both threads must
  // have ended before.
  g_hReaderThread = 0;
  g_hOutputThread = 0;
  ForgetOwedTypings();
  ResetReaderState();
  ResetKeyPathState();
}
