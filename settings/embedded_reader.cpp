#include "settings/embedded_reader.h"

#include "keypath/key_path.h"
#include "keypath/key_state.h"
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

}  // namespace

bool StartEmbeddedReader(const plat::Char* portName) {
  const ReaderStart start = TryStartEmbeddedReader(portName);
  if (start == ReaderStart::PortTaken) {
    ShowError(u"Unable to open the port");
  }
  return start == ReaderStart::Running;
}

ReaderStart TryStartEmbeddedReader(const plat::Char* portName, const plat::Char** quietly) {
  const auto fail = [quietly](const plat::Char* text) {
    ReleasePort();
    if (quietly != nullptr) {
      *quietly = text;
    } else {
      ShowError(text);
    }
    return ReaderStart::Failed;
  };
  // Workers of an earlier run whose end failed may run still: nothing starts beside them, or two readers
  // would share the port and two output threads type every key twice. The caller tries again, as for a port
  // still taken.
  if (KeyPathRunning() && !StopKeyPath()) {
    return ReaderStart::PortTaken;
  }
  g_hComPort = plat::OpenSerialPort(portName);
  if (g_hComPort == plat::kInvalidHandle) {
    return ReaderStart::PortTaken;
  }
  if (const plat::Char* failure = ConfigureComPort()) {
    return fail(failure);
  }
  // Someone typing on the hardware keyboard has no use for the on-screen one.
  g_bLowerInputPanelPerByte = 1;
  if (!StartKeyPath()) {
    return fail(u"Unable to create the read thread");
  }
  return ReaderStart::Running;
}

void StopEmbeddedReader() {
  StopKeyPath();
}

bool StopEmbeddedOutput() {
  return !KeyPathRunning() || StopKeyPath();
}
