// The serial port on the desktop's communications API, opened for overlapped I/O. On a port opened for
// synchronous I/O the system runs one call at a time: while the reader thread waits for a byte, the RTS
// pulse, the line settings and the close from another thread would wait behind it until the next key.
// Here every operation that can block waits on its own overlapped result, so the platform layer keeps its
// meaning: a wait blocks until an event (or until the port is closed, then it fails), reads return at once
// with what the time-outs allow, and the other calls go through while a wait is pending.
//
// Each open port has a record that counts the operations in progress on it; a close cancels what is
// pending and the handle is closed only after the last of them has returned (serial_port_close.h).
//
// A wait for received characters alone is a pending one-byte read, not a comm-event wait, whenever the
// caller's read time-outs ask reads to return at once (the only ones the programs set). The system's read
// time-outs are then "none" (a read waits for the bytes asked for), which the record hides: the caller
// reads back what it set, and ReadPort asks only for what the port already holds, so it still returns at
// once. The byte that ends such a wait is kept in the record and is the first that ReadPort returns. Why:
// Wine serves a comm-event wait with a helper thread, started per wait, that samples the line every
// millisecond; a pending read is completed by the server as soon as the byte arrives, and the process
// sleeps in between. On Windows both are served by the port driver when the byte comes in. Every other
// wait (the first one, with the line-state changes) stays a comm-event wait.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstddef>
#include <cstring>

#include "platform/win32/serial_port_close.h"
#include "platform/win32/serial_port_name.h"
#include "platform/win32/thread_end.h"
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

// One per open port. The pending wait's record (its OVERLAPPED and event word) lives here, not on a
// thread's stack, because it may outlive the thread that started it: a reader ended in the wait leaves,
// and when the system has not finished with the wait by then, the port keeps it (`waitPending`) until it
// completes; the next wait on the port waits for that one instead of starting another.
struct PortRecord {
  PortRecord* next;
  HANDLE file;
  HANDLE waitDone;  // the wait's OVERLAPPED event, manual reset
  HANDLE readDone;  // the reads' OVERLAPPED event, manual reset (one reader at a time)
  OVERLAPPED wait;
  DWORD waitEvents;
  int inUse;           // operations in progress, and the close while it runs
  bool closed;         // no new operation; those in progress report failure
  bool fileClosed;     // the system handle is closed: nobody touches `file` again
  bool waitPending;    // the system still owns `wait` and `waitEvents` (or `lookahead`)
  bool waiting;        // a thread waits for `wait` right now
  bool waitIsRead;     // the last wait started is a read of one byte into `lookahead`
  bool waitCancelled;  // we have cancelled the wait that is pending now (a new mask, an end, the close)
  bool waitLeft;       // a waiter ended in the wait cancelled it, gave it its moment and left it to the port
  bool readWaits;      // the system's read time-outs let a read wait for a byte (see the top of this file)
  bool haveLookahead;  // `lookahead` holds a received byte that no ReadPort has returned yet
  unsigned char lookahead;  // the byte that ended a read wait
  DWORD mask;               // the event mask last set
  bool askedSet;            // `asked` holds the time-outs the caller set
  COMMTIMEOUTS asked;
};

// STATUS_CANCELLED: the read wait was cancelled (a change of the event mask, an ended waiter, a close).
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;

// How long ReadPort waits for a read of bytes that the port already holds before it gives up on it.
constexpr DWORD kReadCompletesMs = 100;

// The caller's read time-outs ask a read to return at once with what has arrived.
bool ReadsReturnAtOnce(const COMMTIMEOUTS& timeouts) {
  return timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == 0 &&
         timeouts.ReadTotalTimeoutConstant == 0;
}

// Takes the result of a wait that the system has completed. A read wait's byte is kept for ReadPort; a
// read wait that failed for another reason than our own cancel makes the port's later waits comm-event
// waits, which report what is wrong with the port themselves. A cancel that we did not ask for is such a
// failure: a port driver that cancels reads on its own would cancel every later read wait too, and the
// reader would wake for nothing without end. Caller holds g_portsLock.
void TakeWaitResultLocked(PortRecord* record) {
  if (!record->waitPending) return;
  record->waitPending = false;
  record->waitLeft = false;
  if (!record->waitIsRead) return;
  if (record->wait.Internal == 0 && record->wait.InternalHigh == 1) {
    record->haveLookahead = true;
  } else if (record->wait.Internal != kStatusCancelled || !record->waitCancelled) {
    record->readWaits = false;  // also a read that came back empty: the next one would too
  }
}

// The result of a wait that the system has completed: false for a comm-event wait that failed; `happened`
// the events it reported, or for a read wait the received character when it took a byte (none for a
// cancel). Caller holds g_portsLock.
bool FinishWaitLocked(PortRecord* record, DWORD* happened) {
  TakeWaitResultLocked(record);
  if (record->waitIsRead) {
    *happened = record->haveLookahead ? COMM_EV_RXCHAR : 0;
    return true;
  }
  *happened = record->waitEvents;
  return record->wait.Internal == 0;  // STATUS_SUCCESS
}

SRWLOCK g_portsLock = SRWLOCK_INIT;
PortRecord* g_ports = nullptr;

void FreeRecord(PortRecord* record) {
  if (!record->fileClosed) ::CloseHandle(record->file);
  ::CloseHandle(record->waitDone);
  ::CloseHandle(record->readDone);
  HeapFree(GetProcessHeap(), 0, record);
}

// The port's record with one more operation counted, or nullptr when `port` is not an open port of ours.
PortRecord* UsePort(Handle port) {
  HANDLE file = win32::Kernel(port);
  AcquireSRWLockExclusive(&g_portsLock);
  PortRecord* record = g_ports;
  while (record != nullptr && record->file != file) record = record->next;
  if (record != nullptr) ++record->inUse;
  ReleaseSRWLockExclusive(&g_portsLock);
  if (record == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return record;
}

// After a close, the system handle is closed as soon as no operation but a wait is using it (closing
// it ends a wait that cancelling did not, see CloseSerialPort). Caller holds g_portsLock; true when the
// caller is to close it now.
bool TakeFileToCloseLocked(PortRecord* record) {
  if (!record->closed || record->fileClosed || record->inUse != (record->waiting ? 1 : 0)) return false;
  record->fileClosed = true;
  return true;
}

// Ends one operation; the last one after a close frees the record, unless the system still owns the
// wait. Yields whether the port is still open, so that an operation that the close cut short fails.
bool DoneWithPort(PortRecord* record) {
  AcquireSRWLockExclusive(&g_portsLock);
  const bool closed = record->closed;
  --record->inUse;
  const bool closeFile = TakeFileToCloseLocked(record);
  const bool last = record->inUse == 0 && closed && !record->waitPending;
  ReleaseSRWLockExclusive(&g_portsLock);
  if (closeFile) ::CloseHandle(record->file);
  if (last) FreeRecord(record);
  if (closed) SetLastError(ERROR_INVALID_HANDLE);
  return !closed;
}

// Waits for the pending wait's completion for up to `ms`; true when it has completed.
bool AwaitWait(PortRecord* record, DWORD ms) {
  const bool done = WaitForSingleObject(record->waitDone, ms) == WAIT_OBJECT_0;
  if (done) {
    AcquireSRWLockExclusive(&g_portsLock);
    TakeWaitResultLocked(record);
    ReleaseSRWLockExclusive(&g_portsLock);
  }
  return done;
}

}  // namespace

Handle OpenSerialPort(const Char* name) {
  wchar_t device[64];
  if (!win32::DesktopSerialPortName(name, device, sizeof device / sizeof device[0])) return kInvalidHandle;
  auto* record = static_cast<PortRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PortRecord)));
  if (record == nullptr) return kInvalidHandle;
  record->waitDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  record->readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  record->file = record->waitDone == nullptr || record->readDone == nullptr
                     ? INVALID_HANDLE_VALUE
                     : CreateFileW(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr);
  if (record->file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (record->waitDone != nullptr) ::CloseHandle(record->waitDone);
    if (record->readDone != nullptr) ::CloseHandle(record->readDone);
    HeapFree(GetProcessHeap(), 0, record);
    SetLastError(error);
    return kInvalidHandle;
  }
  AcquireSRWLockExclusive(&g_portsLock);
  record->next = g_ports;
  g_ports = record;
  ReleaseSRWLockExclusive(&g_portsLock);
  return win32::FromKernel(record->file);
}

bool GetLineSettings(Handle port, LineSettings* settings) {
  if (settings == nullptr) return false;
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const bool ok = GetCommState(record->file, &dcb) != FALSE;
  if (DoneWithPort(record) && ok) {
    FromDcb(dcb, settings);
    return true;
  }
  return false;
}

bool SetLineSettings(Handle port, const LineSettings* settings) {
  if (settings == nullptr) return false;
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  DCB dcb;
  ToDcb(*settings, &dcb);
  const bool ok = SetCommState(record->file, &dcb) != FALSE;
  return DoneWithPort(record) && ok;
}

bool GetCommTimeouts(Handle port, CommTimeouts* timeouts) {
  if (timeouts == nullptr) return false;
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  COMMTIMEOUTS system{};
  bool ok = ::GetCommTimeouts(record->file, &system) != FALSE;
  AcquireSRWLockExclusive(&g_portsLock);
  if (ok && record->askedSet) system = record->asked;
  ReleaseSRWLockExclusive(&g_portsLock);
  if (!DoneWithPort(record) || !ok) return false;
  timeouts->readIntervalTimeout = system.ReadIntervalTimeout;
  timeouts->readTotalTimeoutMultiplier = system.ReadTotalTimeoutMultiplier;
  timeouts->readTotalTimeoutConstant = system.ReadTotalTimeoutConstant;
  timeouts->writeTotalTimeoutMultiplier = system.WriteTotalTimeoutMultiplier;
  timeouts->writeTotalTimeoutConstant = system.WriteTotalTimeoutConstant;
  return true;
}

bool SetCommTimeouts(Handle port, const CommTimeouts* timeouts) {
  if (timeouts == nullptr) return false;
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  COMMTIMEOUTS system;
  system.ReadIntervalTimeout = timeouts->readIntervalTimeout;
  system.ReadTotalTimeoutMultiplier = timeouts->readTotalTimeoutMultiplier;
  system.ReadTotalTimeoutConstant = timeouts->readTotalTimeoutConstant;
  system.WriteTotalTimeoutMultiplier = timeouts->writeTotalTimeoutMultiplier;
  system.WriteTotalTimeoutConstant = timeouts->writeTotalTimeoutConstant;
  const bool readWaits = ReadsReturnAtOnce(system);
  COMMTIMEOUTS applied = system;
  if (readWaits) applied.ReadIntervalTimeout = 0;  // no read time-outs: a read waits for its bytes
  const bool ok = ::SetCommTimeouts(record->file, &applied) != FALSE;
  if (ok) {
    AcquireSRWLockExclusive(&g_portsLock);
    record->asked = system;
    record->askedSet = true;
    record->readWaits = readWaits;
    ReleaseSRWLockExclusive(&g_portsLock);
  }
  return DoneWithPort(record) && ok;
}

// A new mask ends a pending wait, as it ends a comm-event wait: a read wait is cancelled (its byte, should
// one have come in meanwhile, is kept).
bool SetCommEventMask(Handle port, std::uint32_t mask) {
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  const bool ok = SetCommMask(record->file, mask) != FALSE;
  AcquireSRWLockExclusive(&g_portsLock);
  if (ok) record->mask = mask;
  if (record->waitPending && record->waitIsRead && !record->fileClosed) {
    record->waitCancelled = true;
    CancelIoEx(record->file, &record->wait);
  }
  ReleaseSRWLockExclusive(&g_portsLock);
  return DoneWithPort(record) && ok;
}

// A wait that the close cut short fails, whatever the system reported for it (a cancellation, or a
// success with no event). A success with no event on an open port is a wake-up without an event (the
// mask was changed meanwhile), which the caller just waits again after. The result is read from the
// OVERLAPPED record, which the system has filled in by the time it sets the event, not from the handle,
// which the close may have closed by then.
bool WaitCommEvent(Handle port, std::uint32_t* events) {
  if (events != nullptr) *events = 0;
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  AcquireSRWLockExclusive(&g_portsLock);
  const bool busy = record->waiting;
  const bool adopt = !busy && record->waitPending;  // left by a reader that was ended in it
  record->waiting = !busy;
  if (adopt) record->waitLeft = false;
  ReleaseSRWLockExclusive(&g_portsLock);
  if (busy) {
    DoneWithPort(record);
    SetLastError(ERROR_BUSY);
    return false;
  }
  // Started under the lock, so that a close sees it either pending or never to be started.
  bool ok = true;
  bool pending = adopt;
  DWORD happened = 0;
  if (!adopt) {
    AcquireSRWLockExclusive(&g_portsLock);
    ok = !record->closed;
    const bool readWait = record->readWaits && record->mask == COMM_EV_RXCHAR;
    if (ok && record->haveLookahead && (record->mask & COMM_EV_RXCHAR) != 0) {
      happened = COMM_EV_RXCHAR;  // a byte that an earlier read wait took is still to be read
    } else if (ok) {
      std::memset(&record->wait, 0, sizeof record->wait);
      record->wait.hEvent = record->waitDone;
      record->waitEvents = 0;
      record->waitIsRead = readWait;
      record->waitCancelled = false;
      const BOOL done = readWait ? ReadFile(record->file, &record->lookahead, 1, nullptr, &record->wait)
                                 : ::WaitCommEvent(record->file, &record->waitEvents, &record->wait);
      if (done) {
        record->waitPending = true;
        ok = FinishWaitLocked(record, &happened);
      } else if (GetLastError() == ERROR_IO_PENDING) {
        record->waitPending = pending = true;
      } else if (readWait) {
        record->readWaits = false;  // a wake-up without an event; the caller's next wait is a comm-event wait
      } else {
        ok = false;
      }
    }
    ReleaseSRWLockExclusive(&g_portsLock);
  }
  if (pending) {
    const HANDLE end = win32::EndRequestEvent();
    const HANDLE objects[2] = {record->waitDone, end};
    const DWORD woken = WaitForMultipleObjects(end == nullptr ? 1 : 2, objects, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) {
      // Ended while waiting: cancel the wait, give the system a moment to let go of it, and leave it to
      // the port when it does not (a later wait adopts it, the close cuts it short). The moment is short:
      // the end of a reader is on the way of a release of the keyboard. Wine completes a cancelled read
      // wait at once, but never a cancelled comm-event wait (the reader's first wait on a port is one):
      // that one ends only with the port's close.
      AcquireSRWLockExclusive(&g_portsLock);
      if (!record->fileClosed) {
        record->waitCancelled = true;
        CancelIoEx(record->file, &record->wait);
      }
      ReleaseSRWLockExclusive(&g_portsLock);
      const bool letGo = AwaitWait(record, 10);
      AcquireSRWLockExclusive(&g_portsLock);
      record->waiting = false;
      record->waitLeft = !letGo && record->waitPending;
      ReleaseSRWLockExclusive(&g_portsLock);
      DoneWithPort(record);
      win32::LeaveForEnd();
    }
    ok = woken == WAIT_OBJECT_0;
    if (ok) {
      AcquireSRWLockExclusive(&g_portsLock);
      ok = FinishWaitLocked(record, &happened);
      ReleaseSRWLockExclusive(&g_portsLock);
    }
  }
  AcquireSRWLockExclusive(&g_portsLock);
  record->waiting = false;
  ReleaseSRWLockExclusive(&g_portsLock);
  ok = DoneWithPort(record) && ok;
  if (events != nullptr) *events = ok ? happened : 0;
  return ok;
}

// Returns the byte that a read wait took first, then reads only what the port has already received, so
// that the read returns at once whatever the system's read time-outs are. (Wine also keeps an overlapped
// read with the read-at-once time-outs pending until a byte arrives, against the documented contract.)
bool ReadPort(Handle port, void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (buffer == nullptr && size != 0) return false;
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD got = 0;
  AcquireSRWLockExclusive(&g_portsLock);
  if (size > 0 && record->haveLookahead && !record->waitPending) {
    bytes[got++] = record->lookahead;
    record->haveLookahead = false;
  }
  ReleaseSRWLockExclusive(&g_portsLock);
  // The port is asked only when there is room left: a byte is typically returned from `lookahead` alone.
  const DWORD room = size - got;
  DWORD errors = 0;
  COMSTAT status{};
  bool ok = room == 0 || ClearCommError(record->file, &errors, &status) != FALSE;
  const DWORD wanted = status.cbInQue < room ? status.cbInQue : room;
  if (ok && wanted > 0) {
    OVERLAPPED overlapped{};
    // The low bit set: the read's completion is never queued to a completion port (the documented way to
    // keep it off one), so its completion costs the system nothing beyond setting the event.
    overlapped.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(record->readDone) | 1);
    DWORD more = 0;
    if (!ReadFile(record->file, bytes + got, wanted, nullptr, &overlapped)) {
      // The bytes asked for are in the port's queue, but the system may still complete the read a
      // moment later (under Wine now and then 30 to 150 microseconds on, once in a while 2 ms). So the
      // read is waited for; only one that has not completed within kReadCompletesMs is cancelled, and
      // what it did read counts. Cancelling at once returned nothing while the bytes stayed queued.
      ok = GetLastError() == ERROR_IO_PENDING;
      if (ok) {
        if (WaitForSingleObject(record->readDone, kReadCompletesMs) != WAIT_OBJECT_0)
          CancelIoEx(record->file, &overlapped);
        GetOverlappedResult(record->file, &overlapped, &more, TRUE);
        more = static_cast<DWORD>(overlapped.InternalHigh);
      }
    } else {
      ok = GetOverlappedResult(record->file, &overlapped, &more, FALSE) != FALSE;
    }
    got += more;
  }
  // A byte already taken from the port is returned even when the rest of the read failed.
  ok = DoneWithPort(record) && (ok || got > 0);
  if (bytesRead != nullptr && ok) *bytesRead = got;
  return ok;
}

// A device that went away fails every request on its handle; the error flags are only read here (ReadPort
// clears them anyway).
bool SerialPortAnswers(Handle port) {
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  DWORD errors = 0;
  COMSTAT status{};
  const bool answers = ClearCommError(record->file, &errors, &status) != FALSE;
  return DoneWithPort(record) && answers;
}

// The system's input queue is cleared, and a byte that a read wait left unread with it. Meant for a port
// that nobody waits on yet: a wait in progress keeps the byte it is receiving.
bool PurgeSerialInput(Handle port) {
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  const bool purged = PurgeComm(record->file, PURGE_RXCLEAR) != FALSE;
  AcquireSRWLockExclusive(&g_portsLock);
  record->haveLookahead = false;
  ReleaseSRWLockExclusive(&g_portsLock);
  return DoneWithPort(record) && purged;
}

// The queue is looked at before the read wait: a byte that comes in between ends up in one of the two. A
// byte that ended a read wait counts from the moment the system completed the read, before the waiter has
// taken the result; the wait's event is only looked at (it is reset by hand, so the waiter still sees it).
// ClearCommError only clears the error flags, which ReadPort clears anyway.
bool SerialInputPending(Handle port) {
  PortRecord* record = UsePort(port);
  if (record == nullptr) return false;
  DWORD errors = 0;
  COMSTAT status{};
  bool pending = ClearCommError(record->file, &errors, &status) != FALSE && status.cbInQue != 0;
  AcquireSRWLockExclusive(&g_portsLock);
  // The result is read only once the system has set the wait's event, after it has filled the record in.
  pending = pending || record->haveLookahead ||
            (record->waitPending && record->waitIsRead &&
             WaitForSingleObject(record->waitDone, 0) == WAIT_OBJECT_0 && record->wait.Internal == 0 &&
             record->wait.InternalHigh == 1);
  ReleaseSRWLockExclusive(&g_portsLock);
  return DoneWithPort(record) && pending;
}

}  // namespace plat

namespace win32 {

// Cancelling ends a pending wait on Windows; Wine does not cancel a comm-event wait, but ends it when the
// handle is closed. So the close cancels, gives the wait a moment to end (short: on Wine such a close, so the
// handover's release of the port, waits it out in full), then closes the handle once no
// other operation is using it (which ends the wait on both), and takes the wait back when it has ended.
// A wait that a reader ended in it has cancelled and given its moment already gets no second one: the
// system did not let go of it then, and only the close ends it (the record keeps its OVERLAPPED all the
// same until it completes). The record is freed by whoever is last.
bool CloseSerialPort(HANDLE handle) {
  AcquireSRWLockExclusive(&plat::g_portsLock);
  plat::PortRecord** at = &plat::g_ports;
  while (*at != nullptr && (*at)->file != handle) at = &(*at)->next;
  plat::PortRecord* record = *at;
  if (record != nullptr) {
    *at = record->next;
    record->closed = true;
    record->waitCancelled = true;
    ++record->inUse;  // the close's own use
  }
  const bool pending = record != nullptr && record->waitPending;
  const bool givenItsMoment = pending && record->waitLeft;
  ReleaseSRWLockExclusive(&plat::g_portsLock);
  if (record == nullptr) return false;
  if (pending) {
    CancelIoEx(record->file, nullptr);
    if (!givenItsMoment) plat::AwaitWait(record, 20);
  }
  AcquireSRWLockExclusive(&plat::g_portsLock);
  --record->inUse;
  const bool closeFile = plat::TakeFileToCloseLocked(record);
  ++record->inUse;
  ReleaseSRWLockExclusive(&plat::g_portsLock);
  if (closeFile) ::CloseHandle(record->file);
  if (pending) plat::AwaitWait(record, 1000);
  plat::DoneWithPort(record);
  return true;
}

}  // namespace win32
