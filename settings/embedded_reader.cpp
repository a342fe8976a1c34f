#include "settings/embedded_reader.h"

#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "keypath/reader_thread.h"
#include "portsetup/com_port.h"

namespace {

void ShowError(const plat::Char* text) {
  ShowPortError(plat::kNoWindow, text);
}

// A port that opened but cannot be used is let go of at once, before the box that says why: the box has no
// owner, so the sheet stays usable behind it, and OK there must not see a port and hide a program that reads
// nothing. Left open, the next attempt to enable the keyboard would also find the port taken by ourselves.
void ReleasePort() {
  CloseComPort(g_hComPort);
  g_hComPort = plat::kInvalidHandle;
}

// Ends the reader and forgets its handle; false while it still runs after the end's wait, with the handle
// kept, so that the next stop or start ends it.
bool EndReaderThread() {
  if (g_hReaderThread == 0) {
    return true;
  }
  if (!plat::TerminateThread(g_hReaderThread, 1)) {
    return false;
  }
  plat::CloseHandle(g_hReaderThread);
  g_hReaderThread = 0;
  return true;
}

}  // namespace

bool StartEmbeddedReader(const plat::Char* portName) {
  const ReaderStart start = TryStartEmbeddedReader(portName);
  if (start == ReaderStart::PortTaken) {
    ShowError(u"Unable to open the port");
  }
  return start == ReaderStart::Running;
}

ReaderStart TryStartEmbeddedReader(const plat::Char* portName) {
  // Workers of an earlier run whose end failed may run still: nothing starts beside them, or two readers
  // would share the port and two output threads type every key twice. The caller tries again, as for a port
  // still taken.
  if (!StopEmbeddedOutput()) {
    return ReaderStart::PortTaken;
  }
  plat::EnterLock(&g_csKeyState);
  const bool readerEnded = EndReaderThread();
  plat::LeaveLock(&g_csKeyState);
  if (!readerEnded) {
    return ReaderStart::PortTaken;
  }
  g_hComPort = plat::OpenSerialPort(portName);
  if (g_hComPort == plat::kInvalidHandle) {
    return ReaderStart::PortTaken;
  }
  if (const plat::Char* failure = ConfigureComPort()) {
    ReleasePort();
    ShowError(failure);
    return ReaderStart::Failed;
  }
  // Someone typing on the hardware keyboard has no use for the on-screen one.
  g_bLowerInputPanelPerByte = 1;
  g_hReaderThread = plat::CreateThread(ReaderThread);
  if (g_hReaderThread == 0) {
    ReleasePort();
    ShowError(u"Unable to create the read thread");
    return ReaderStart::Failed;
  }
  return ReaderStart::Running;
}

void StopEmbeddedReader() {
  plat::EnterLock(&g_csKeyState);
  g_nPendingChar = 0;
  g_nSavedLayer = 0;
  g_nPendingVk = 0;
  // Closing the port ends the reader's wait on it; only then is the reader ended.
  if (g_hComPort != plat::kInvalidHandle) {
    plat::CloseHandle(g_hComPort);
  }
  // A later stop (the sheet's destruction after a disable) must not reach a closed handle again.
  EndReaderThread();
  // The output thread takes the invalid port as its signal to end; it may be asleep waiting for a key, so it
  // is woken to see it.
  g_hComPort = plat::kInvalidHandle;
  WakeOutputThread();
  plat::LeaveLock(&g_csKeyState);
}

bool StopEmbeddedOutput() {
  if (g_hOutputThread == 0) {
    return true;
  }
  plat::EnterLock(&g_csKeyState);
  const bool ended = EndOutputThread(2);
  plat::LeaveLock(&g_csKeyState);
  if (ended) {
    plat::CloseHandle(g_hOutputThread);
    // A later stop must not reach a closed handle again.
    g_hOutputThread = 0;
  }
  return ended;
}
