// The one start and the one stop of the key path.
#include "keypath/key_path.h"

#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "keypath/owed_typings.h"
#include "keypath/reader_thread.h"

// Set by a start, cleared by a stop that ended both workers: while it is set, a worker of this program may run.
std::uint32_t g_bKeyPathLive = 0;

namespace {

// Ends both workers of the run, the caller holding g_csKeyState. A worker still running after the end's
// bounded wait is left, and nothing is lifted under it (EndOutputThread), so that a later call ends it. The
// handles of ended workers stay until the next start, which closes them: a look at how they ended stays
// possible meanwhile.
bool EndWorkers() {
  if (!EndOutputThread(1)) {
    return false;
  }
  return g_hReaderThread == 0 || plat::TerminateThread(g_hReaderThread, 2);
}

void CloseWorkerHandles() {
  if (g_hOutputThread != 0) {
    plat::CloseHandle(g_hOutputThread);
    g_hOutputThread = 0;
  }
  if (g_hReaderThread != 0) {
    plat::CloseHandle(g_hReaderThread);
    g_hReaderThread = 0;
  }
}

// What was pressed before a stop and is still owed when it ends is dropped, and the user hears it once.
void DropWhatIsOwed() {
  const std::uint32_t owed = OwedTypingCount();
  const std::uint32_t dropped = g_nOwedTypingsDropped;
  ForgetOwedTypings();
  g_nOwedTypingsDropped = dropped + owed;
  if (owed != 0) {
    plat::PlaySystemSound(plat::SOUND_ERROR);
  }
}

}  // namespace

void ForgetKeyPathState() {
  ReleaseKeysHeldByOutput();
  DropWhatIsOwed();
  ForgetDecoderState();
}

void LiftKeysAndForgetRepeat() {
  plat::EnterLock(&g_csKeyState);
  g_nPendingChar = 0;
  g_bVkMode = 0;
  g_nPendingVk = 0;
  g_nPendingVk2 = 0;
  g_nPendingMake = 0;
  plat::LeaveLock(&g_csKeyState);
  WakeOutputThread();  // a repeat's wait ends at once
  // A key the output thread is pressing right now may be lifted twice: a second release changes nothing.
  ReleaseKeysHeldByOutput();
}

bool KeyPathRunning() {
  return g_bKeyPathLive != 0;
}

void ResetKeyPathState() {
  g_bKeyPathLive = 0;
}

bool StartKeyPath() {
  plat::EnterLock(&g_csKeyState);
  const bool ended = EndWorkers();
  plat::LeaveLock(&g_csKeyState);
  if (!ended) {
    return false;
  }
  ForgetKeyPathState();
  CloseWorkerHandles();
  g_bPortFailed = 0;
  g_bReaderTakingInput = 0;
  // Keys pressed while nobody read the port belong to nobody: they are not typed now into whatever is in front.
  plat::PurgeSerialInput(g_hComPort);
  // An end told by a thread of an earlier run is not this run's.
  if (const plat::Handle outputEnded = g_hOutputEnded; outputEnded != 0) {
    plat::WaitEvent(outputEnded, 0);
  }

  // Under the lock, so that a stop never meets a handle that is about to be set.
  plat::EnterLock(&g_csKeyState);
  g_hOutputThread = plat::CreateThread(OutputThread);
  g_hReaderThread = g_hOutputThread != 0 ? plat::CreateThread(ReaderThread) : 0;
  const bool started = g_hReaderThread != 0;
  if (started) {
    g_bKeyPathLive = 1;
  } else if (EndWorkers()) {
    // The output thread alone is ended again; it has typed nothing, since nothing was read.
    CloseWorkerHandles();
  } else {
    g_bKeyPathLive = 1;  // to be ended by the next stop or start
  }
  plat::LeaveLock(&g_csKeyState);
  return started;
}

bool StopKeyPath() {
  if (g_bKeyPathLive == 0 && g_hComPort == plat::kInvalidHandle) {
    return true;  // stopped already
  }
  // No further byte: the port is marked closed under the lock, then closed, which ends the reader's wait. The
  // key being repeated goes no further.
  plat::EnterLock(&g_csKeyState);
  const plat::Handle port = g_hComPort.exchange(plat::kInvalidHandle);
  g_nPendingChar = 0;
  g_bVkMode = 0;
  g_nPendingVk = 0;
  g_nPendingVk2 = 0;
  g_nPendingMake = 0;
  if (port != plat::kInvalidHandle) {
    plat::CloseHandle(port);
  }
  plat::LeaveLock(&g_csKeyState);
  WakeOutputThread();

  // What was pressed before the stop is typed now, where it was meant to go, or not at all.
  // A stop that follows a failed one has had its chance: the port was closed then.
  if (const plat::Handle outputEnded = g_hOutputEnded;
      port != plat::kInvalidHandle && g_hOutputThread != 0 && outputEnded != 0) {
    plat::WaitEvent(outputEnded, KEYPATH_DRAIN_MS);
  }

  plat::EnterLock(&g_csKeyState);
  const bool ended = EndWorkers();
  plat::LeaveLock(&g_csKeyState);
  if (ended) {
    ForgetKeyPathState();
    g_bKeyPathLive = 0;
  }
  return ended;
}
