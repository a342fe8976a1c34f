#include "driver/handover_watch.h"

#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "portsetup/com_port.h"
#include "portsetup/registry_keys.h"

plat::Handle g_hWatchThread = 0;

namespace {

constexpr std::uint32_t kPollMs = 550;

void WriteFlagLowered(plat::RegKey key) {
  const std::uint8_t lowered = 0;
  plat::RegWriteValue(key, REGVAL_HANDOVER, plat::REG_TYPE_BINARY, &lowered, 1);
}

// The workers are ended under the key-state lock, so that neither can be stopped inside its locked section
// and leave the lock taken. The output thread types outside the lock, so the keys it may leave down between
// a press and its release are lifted before the settings program gets the keyboard. The port is closed before
// the reader is ended: that also ends a wait on it, and the -1 ends either loop at its next check should a
// worker still run.
void ReleaseKeyboard() {
  plat::EnterLock(&g_csKeyState);
  plat::TerminateThread(g_hOutputThread, 1);
  ReleaseKeysHeldByOutput();
  CloseComPort(g_hComPort);
  g_hComPort = plat::kInvalidHandle;
  WakeOutputThread();  // should the output thread still run, it sees the closed port at once
  plat::TerminateThread(g_hReaderThread, 2);
  plat::LeaveLock(&g_csKeyState);
}

}  // namespace

std::uint32_t HandoverWatchThread() {
  plat::RegKey key = 0;
  // First start on this device: the key is made here and watched like an existing one, or the settings
  // program started next would raise the flag in vain and find the port taken.
  if (!plat::RegOpenKey(plat::RegRoot::CurrentUser, REGKEY_HANDOVER, &key) &&
      !plat::RegCreateKey(plat::RegRoot::CurrentUser, REGKEY_HANDOVER, &key)) {
    return 1;
  }
  WriteFlagLowered(key);

  // The byte read is tested after the sleep that follows it: the release comes one to two periods (550 to
  // 1100 ms) after the settings program raises the flag.
  std::uint8_t flag = 0;
  do {
    if (!plat::RegReadByte(key, REGVAL_HANDOVER, &flag)) {
      flag = 0;
    }
    plat::Sleep(kPollMs);
  } while (flag == 0);

  ReleaseKeyboard();
  plat::RegCloseKey(key);
  return 1;
}
