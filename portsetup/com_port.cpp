#include "portsetup/com_port.h"

#include "keypath/key_state.h"

plat::LineSettings g_dcbComPort;
int g_nErrorBoxesShown = 0;

namespace {

constexpr std::uint32_t kBaudRate = 4800;
// Bits 0 to 14 of the flag word: binary, parity checking, DTR on, continue after XOFF, RTS on, no flow
// control. The reserved high bits keep what the port reported.
constexpr std::uint32_t kKeepFlags = 0xFFFF9093;
constexpr std::uint32_t kKeyboardFlags = 0x1093;
constexpr std::uint32_t kRtsEnable = 0x1000;
constexpr std::uint32_t kRtsHandshake = 0x2000;

}  // namespace

void ResetComPortState() {
  g_dcbComPort = plat::LineSettings{};
  g_nErrorBoxesShown = 0;
}

bool OpenComPort(const plat::Char* portName) {
  if (const plat::Char* failure = OpenComPortQuietly(portName)) {
    if (!PortOpenFailed(failure)) {
      ShowPortError(plat::kNoWindow, failure);
    }
    return false;
  }
  return true;
}

const plat::Char* OpenComPortQuietly(const plat::Char* portName) {
  g_hComPort = plat::OpenSerialPort(portName);
  if (g_hComPort == plat::kInvalidHandle) {
    return kOpenFailed;
  }
  const plat::Char* failure = ConfigureComPort();
  if (failure != nullptr) {
    // Let go of before anything is shown: a box holds its thread until the user answers, and the port
    // must not be held meanwhile, nor be taken for our own by a later attempt.
    CloseComPort(g_hComPort);
    g_hComPort = plat::kInvalidHandle;
  }
  return failure;
}

const plat::Char* ConfigureComPort() {
  g_dcbComPort.length = sizeof(g_dcbComPort);
  plat::GetLineSettings(g_hComPort, &g_dcbComPort);
  g_dcbComPort.baudRate = kBaudRate;
  g_dcbComPort.flags = (g_dcbComPort.flags & kKeepFlags) | kKeyboardFlags;
  g_dcbComPort.byteSize = 8;
  g_dcbComPort.parity = 0;
  g_dcbComPort.stopBits = 0;
  if (!plat::SetLineSettings(g_hComPort, &g_dcbComPort)) {
    return u"Unable to configure the serial port";
  }

  // A read returns at once with what has arrived: the reader sleeps in the port wait, never in a read.
  plat::CommTimeouts timeouts{};
  plat::GetCommTimeouts(g_hComPort, &timeouts);
  timeouts.readIntervalTimeout = 0xFFFFFFFF;
  timeouts.readTotalTimeoutMultiplier = 0;
  timeouts.readTotalTimeoutConstant = 0;
  timeouts.writeTotalTimeoutMultiplier = 10;
  timeouts.writeTotalTimeoutConstant = 1000;
  if (!plat::SetCommTimeouts(g_hComPort, &timeouts)) {
    return u"Unable to set the time-out parameters";
  }
  return nullptr;
}

bool CloseComPort(plat::Handle port) {
  if (port == plat::kInvalidHandle) {
    return false;
  }
  plat::CloseHandle(port);
  return true;
}

void ShowPortError(plat::Window owner, const plat::Char* text) {
  ++g_nErrorBoxesShown;
  plat::MessageBox(owner, text, u"Error", plat::MSGBOX_OK);
  --g_nErrorBoxesShown;
}

bool ApplyRtsPulse() {
  g_dcbComPort.flags &= ~(kRtsEnable | kRtsHandshake);
  if (!plat::SetLineSettings(g_hComPort, &g_dcbComPort)) {
    return false;
  }
  g_dcbComPort.flags = (g_dcbComPort.flags & ~kRtsHandshake) | kRtsEnable;
  return plat::SetLineSettings(g_hComPort, &g_dcbComPort);
}

bool PulseRts(plat::Window messageBoxOwner) {
  if (g_nErrorBoxesShown > 0) {
    return false;
  }
  const bool applied = ApplyRtsPulse();
  if (!applied) {
    ShowPortError(messageBoxOwner, u"Unable to configure the serial port");
  }
  return applied;
}
