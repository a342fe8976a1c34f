// The serial port on the desktop's communications API. The port is opened for synchronous I/O: the
// reader thread blocks in WaitCommEvent exactly as on the handheld.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstddef>
#include <cstring>

#include "platform/win32/serial_port_name.h"
#include "platform/win32/win32_cast.h"

namespace plat {

// The line-settings record is the system's DCB field for field; the DCB's bit-fields are one 32-bit word
// right after the baud rate, which is our flag word with the same bit numbering.
static_assert(sizeof(LineSettings) == sizeof(DCB));
static_assert(offsetof(LineSettings, baudRate) == offsetof(DCB, BaudRate));
static_assert(offsetof(LineSettings, flags) == offsetof(DCB, BaudRate) + sizeof(DWORD));
static_assert(offsetof(LineSettings, reserved) == offsetof(DCB, wReserved));
static_assert(offsetof(LineSettings, xonLimit) == offsetof(DCB, XonLim));
static_assert(offsetof(LineSettings, xoffLimit) == offsetof(DCB, XoffLim));
static_assert(offsetof(LineSettings, byteSize) == offsetof(DCB, ByteSize));
static_assert(offsetof(LineSettings, parity) == offsetof(DCB, Parity));
static_assert(offsetof(LineSettings, stopBits) == offsetof(DCB, StopBits));
static_assert(offsetof(LineSettings, xonChar) == offsetof(DCB, XonChar));
static_assert(offsetof(LineSettings, xoffChar) == offsetof(DCB, XoffChar));
static_assert(offsetof(LineSettings, errorChar) == offsetof(DCB, ErrorChar));
static_assert(offsetof(LineSettings, eofChar) == offsetof(DCB, EofChar));
static_assert(offsetof(LineSettings, eventChar) == offsetof(DCB, EvtChar));
static_assert(offsetof(LineSettings, reserved1) == offsetof(DCB, wReserved1));
static_assert(sizeof(CommTimeouts) == sizeof(COMMTIMEOUTS));

namespace {

constexpr std::size_t kFlagWordOffset = offsetof(DCB, BaudRate) + sizeof(DWORD);

void ToDcb(const LineSettings& from, DCB* to) {
  std::memset(to, 0, sizeof *to);
  to->DCBlength = sizeof(DCB);
  to->BaudRate = from.baudRate;
  std::memcpy(reinterpret_cast<unsigned char*>(to) + kFlagWordOffset, &from.flags, sizeof from.flags);
  to->wReserved = from.reserved;
  to->XonLim = from.xonLimit;
  to->XoffLim = from.xoffLimit;
  to->ByteSize = from.byteSize;
  to->Parity = from.parity;
  to->StopBits = from.stopBits;
  to->XonChar = from.xonChar;
  to->XoffChar = from.xoffChar;
  to->ErrorChar = from.errorChar;
  to->EofChar = from.eofChar;
  to->EvtChar = from.eventChar;
  to->wReserved1 = from.reserved1;
}

void FromDcb(const DCB& from, LineSettings* to) {
  to->length = from.DCBlength;
  to->baudRate = from.BaudRate;
  std::memcpy(&to->flags, reinterpret_cast<const unsigned char*>(&from) + kFlagWordOffset, sizeof to->flags);
  to->reserved = from.wReserved;
  to->xonLimit = from.XonLim;
  to->xoffLimit = from.XoffLim;
  to->byteSize = from.ByteSize;
  to->parity = from.Parity;
  to->stopBits = from.StopBits;
  to->xonChar = from.XonChar;
  to->xoffChar = from.XoffChar;
  to->errorChar = from.ErrorChar;
  to->eofChar = from.EofChar;
  to->eventChar = from.EvtChar;
  to->reserved1 = from.wReserved1;
}

}  // namespace

Handle OpenSerialPort(const Char* name) {
  wchar_t device[64];
  if (!win32::DesktopSerialPortName(name, device, sizeof device / sizeof device[0])) return kInvalidHandle;
  HANDLE port = CreateFileW(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  return port == INVALID_HANDLE_VALUE ? kInvalidHandle : win32::FromKernel(port);
}

bool GetLineSettings(Handle port, LineSettings* settings) {
  if (settings == nullptr) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(win32::Kernel(port), &dcb)) return false;
  FromDcb(dcb, settings);
  return true;
}

bool SetLineSettings(Handle port, const LineSettings* settings) {
  if (settings == nullptr) return false;
  DCB dcb;
  ToDcb(*settings, &dcb);
  return SetCommState(win32::Kernel(port), &dcb) != FALSE;
}

bool GetCommTimeouts(Handle port, CommTimeouts* timeouts) {
  if (timeouts == nullptr) return false;
  COMMTIMEOUTS system{};
  if (!::GetCommTimeouts(win32::Kernel(port), &system)) return false;
  timeouts->readIntervalTimeout = system.ReadIntervalTimeout;
  timeouts->readTotalTimeoutMultiplier = system.ReadTotalTimeoutMultiplier;
  timeouts->readTotalTimeoutConstant = system.ReadTotalTimeoutConstant;
  timeouts->writeTotalTimeoutMultiplier = system.WriteTotalTimeoutMultiplier;
  timeouts->writeTotalTimeoutConstant = system.WriteTotalTimeoutConstant;
  return true;
}

bool SetCommTimeouts(Handle port, const CommTimeouts* timeouts) {
  if (timeouts == nullptr) return false;
  COMMTIMEOUTS system;
  system.ReadIntervalTimeout = timeouts->readIntervalTimeout;
  system.ReadTotalTimeoutMultiplier = timeouts->readTotalTimeoutMultiplier;
  system.ReadTotalTimeoutConstant = timeouts->readTotalTimeoutConstant;
  system.WriteTotalTimeoutMultiplier = timeouts->writeTotalTimeoutMultiplier;
  system.WriteTotalTimeoutConstant = timeouts->writeTotalTimeoutConstant;
  return ::SetCommTimeouts(win32::Kernel(port), &system) != FALSE;
}

bool SetCommEventMask(Handle port, std::uint32_t mask) {
  return SetCommMask(win32::Kernel(port), mask) != FALSE;
}

// Closing the port from another thread ends the wait. Wine then reports a success with no event; the
// handle no longer names a port at that point, which tells that case from a wake-up without an event on
// an open port (also a success with no event, which the caller just waits again after).
bool WaitCommEvent(Handle port, std::uint32_t* events) {
  HANDLE system = win32::Kernel(port);
  DWORD happened = 0;
  bool ok = ::WaitCommEvent(system, &happened, nullptr) != FALSE;
  DWORD mask = 0;
  if (ok && happened == 0 && !GetCommMask(system, &mask)) {
    SetLastError(ERROR_INVALID_HANDLE);
    ok = false;
  }
  if (events != nullptr) *events = ok ? happened : 0;
  return ok;
}

bool ReadPort(Handle port, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  DWORD got = 0;
  const bool ok =
      (buffer != nullptr || size == 0) && ReadFile(win32::Kernel(port), buffer, size, &got, nullptr);
  if (bytesRead != nullptr) *bytesRead = ok ? got : 0;
  return ok;
}

}  // namespace plat
