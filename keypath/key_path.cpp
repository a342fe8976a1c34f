// The one start and the one stop of the key path.
#include "keypath/key_path.h"

#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "keypath/owed_typings.h"
#include "keypath/reader_thread.h"

// Set by a start, cleared by a stop that ended both workers: while it is set, a worker of this program may
// run.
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

// Ends the reader once it holds no byte taken from the port and not yet decoded (g_bKeyPathStopping is set,
// so it takes none after): a reader in the middle of a byte finishes it and ends by itself. One kept from
// running with a byte in hand is waited for at most KEYPATH_DRAIN_MS.
bool EndReaderBetweenBytes() {
  if (g_hReaderThread == 0) {
    return true;
  }
  for (std::uint32_t waitedMs = 0;; ++waitedMs) {
    plat::EnterLock(&g_csKeyState);
    if (g_bReaderTakingInput == 0 || waitedMs >= KEYPATH_DRAIN_MS) {
      const bool ended = plat::TerminateThread(g_hReaderThread, 2);
      plat::LeaveLock(&g_csKeyState);
      return ended;
    }
    plat::LeaveLock(&g_csKeyState);
    plat::Sleep(1);
  }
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
  g_bKeyPathStopping = 0;
  // Keys pressed while nobody read the port belong to nobody: they are not typed now into whatever is in
  // front.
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
  // Without a reader the output thread alone is ended again (it has typed nothing, since nothing was read);
  // one that outlives the end's wait is ended by the next stop or start.
  const bool workerLeft = !started && !EndWorkers();
  if (!started && !workerLeft) {
    CloseWorkerHandles();
  }
  g_bKeyPathLive = started || workerLeft ? 1 : 0;
  plat::LeaveLock(&g_csKeyState);
  return started;
}

bool StopKeyPath() {
  if (g_bKeyPathLive == 0 && g_hComPort == plat::kInvalidHandle) {
    return true;  // stopped already
  }
  // 1. No further byte is taken from the port, and the key being repeated goes no further. The reader is
  // ended between two bytes: one that it has taken is decoded first (it finishes the byte and then stops by
  // itself), so that no key read is lost.
  g_bKeyPathStopping = KEYPATH_STOPPING;
  const bool readerEnded = EndReaderBetweenBytes();
  g_bKeyPathStopping = KEYPATH_READER_ENDED;
  plat::EnterLock(&g_csKeyState);
  g_nPendingChar = 0;
  g_bVkMode = 0;
  g_nPendingVk = 0;
  g_nPendingVk2 = 0;
  g_nPendingMake = 0;
  plat::LeaveLock(&g_csKeyState);
  WakeOutputThread();

  // 2. What was read before the stop is typed now, while the port is still ours, so that nobody else can read
  // and type a later key before it; or, should the machine not let the output thread run, not at all. A stop
  // that follows a failed one has had its chance.
  if (const plat::Handle outputEnded = g_hOutputEnded; readerEnded && g_bKeyPathLive != 0 &&
                                                       g_hComPort != plat::kInvalidHandle &&
                                                       g_hOutputThread != 0 && outputEnded != 0) {
    plat::WaitEvent(outputEnded, KEYPATH_DRAIN_MS);
  }

  // 3. The port is let go of: marked closed under the lock, then closed, which also ends a reader's wait that
  // could not be ended before.
  plat::EnterLock(&g_csKeyState);
  const plat::Handle port = g_hComPort.exchange(plat::kInvalidHandle);
  if (port != plat::kInvalidHandle) {
    plat::CloseHandle(port);
  }
  plat::LeaveLock(&g_csKeyState);
  WakeOutputThread();

  plat::EnterLock(&g_csKeyState);
  const bool ended = EndWorkers();
  plat::LeaveLock(&g_csKeyState);
  if (ended) {
    ForgetKeyPathState();
    g_bKeyPathLive = 0;
  }
  return ended;
}
