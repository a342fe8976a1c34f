// The serial port on a pseudo-terminal that Wine maps to COM1, run only by run_serial.sh (private mount
// namespace with every /dev/ttyS* masked, the pty pair, the modem shim). The script plays the keyboard:
// when this program prints "serial: send TEXT", it writes TEXT to the other end of the pair.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

plat::Handle g_port = plat::kInvalidHandle;
volatile LONG g_waitEnded = 0;
volatile LONG g_waitResult = -1;
volatile LONG g_waitEvents = -1;

void Say(const char* line) {
  std::printf("serial: %s\n", line);
  std::fflush(stdout);
}

// The driver's preparation of the line settings: 4800 8N1, flag word bits 0-14 = 0x1093.
void PrepareLine(plat::LineSettings* settings) {
  settings->baudRate = 4800;
  settings->flags = (settings->flags & 0xFFFF9093u) | 0x1093u;
  settings->byteSize = 8;
  settings->parity = 0;
  settings->stopBits = 0;
}

void OpenAndConfigure() {
  g_port = plat::OpenSerialPort(u"COM1:");
  CHECK(g_port != plat::kInvalidHandle);
  if (g_port == plat::kInvalidHandle) return;

  plat::LineSettings settings{};
  settings.length = sizeof settings;
  CHECK(plat::GetLineSettings(g_port, &settings));
  CHECK_EQ(settings.length, sizeof settings);
  PrepareLine(&settings);
  CHECK(plat::SetLineSettings(g_port, &settings));
  plat::LineSettings back{};
  back.length = sizeof back;
  CHECK(plat::GetLineSettings(g_port, &back));
  CHECK_EQ(back.baudRate, 4800u);
  CHECK_EQ(back.byteSize, 8);
  CHECK_EQ(back.parity, 0);
  CHECK_EQ(back.stopBits, 0);
  std::printf("serial: flag word read back %#x\n", back.flags);
  CHECK_EQ(back.flags & plat::LINE_DTR_CONTROL_MASK, 0x10u);    // DTR held on
  CHECK_EQ(back.flags & plat::LINE_RTS_CONTROL_MASK, 0x1000u);  // RTS held on
  CHECK_EQ(back.flags & (plat::LINE_CTS_OUT_FLOW | plat::LINE_DSR_OUT_FLOW | plat::LINE_XON_XOFF_OUT |
                         plat::LINE_XON_XOFF_IN),
           0u);  // no flow control

  // The reconfigure pulse: RTS off, then on again.
  settings.flags &= ~plat::LINE_RTS_CONTROL_MASK;
  CHECK(plat::SetLineSettings(g_port, &settings));
  settings.flags |= 0x1000u;
  CHECK(plat::SetLineSettings(g_port, &settings));
  Say("rts pulsed");

  plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 10, 1000};
  CHECK(plat::SetCommTimeouts(g_port, &timeouts));
  plat::CommTimeouts timeoutsBack{};
  CHECK(plat::GetCommTimeouts(g_port, &timeoutsBack));
  CHECK_EQ(timeoutsBack.readIntervalTimeout, 0xFFFFFFFFu);
  CHECK_EQ(timeoutsBack.writeTotalTimeoutMultiplier, 10u);
  CHECK_EQ(timeoutsBack.writeTotalTimeoutConstant, 1000u);
}

void WaitAndRead() {
  if (g_port == plat::kInvalidHandle) return;
  // Nothing has arrived: the read returns at once with nothing.
  unsigned char buffer[8];
  std::uint32_t got = 99;
  const DWORD before = GetTickCount();
  CHECK(plat::ReadPort(g_port, buffer, sizeof buffer, &got));
  CHECK_EQ(got, 0u);
  CHECK(GetTickCount() - before < 500);

  CHECK(plat::SetCommEventMask(g_port, plat::COMM_EV_RXCHAR));
  Say("send AB");
  std::uint32_t events = 0;
  CHECK(plat::WaitCommEvent(g_port, &events));
  CHECK(events & plat::COMM_EV_RXCHAR);
  std::uint32_t total = 0;
  for (int i = 0; i < 50 && total < 2; ++i) {
    CHECK(plat::ReadPort(g_port, buffer + total, sizeof buffer - total, &got));
    total += got;
    if (total < 2) plat::Sleep(10);
  }
  CHECK_EQ(total, 2u);
  CHECK(buffer[0] == 'A' && buffer[1] == 'B');
}

// Waits on the port in this thread and reads until `wanted` bytes (less than `size`) have arrived or five
// wake-ups have passed; the text read.
void WaitAndReadText(char* text, std::uint32_t size, std::uint32_t wanted) {
  std::uint32_t total = 0;
  for (int wakeUps = 0; wakeUps < 5 && total < wanted; ++wakeUps) {
    std::uint32_t events = 0;
    CHECK(plat::WaitCommEvent(g_port, &events));
    std::uint32_t got = 0;
    while (total + 1 < size && plat::ReadPort(g_port, text + total, 1, &got) && got == 1) ++total;
  }
  text[total] = 0;
}

// Asks the script for `text` on the line and checks that a wait and reads in this thread get exactly it.
void ExpectToRead(const char* text) {
  char line[64];
  std::printf("serial: send %s\n", text);
  std::fflush(stdout);
  WaitAndReadText(line, sizeof line, static_cast<std::uint32_t>(std::strlen(text)));
  std::printf("serial: read \"%s\"\n", line);
  CHECK(std::strcmp(line, text) == 0);
}

// Opens COM1 as the reader finds it between keys: read time-outs that return at once, received characters
// alone in the mask.
bool OpenAsBetweenKeys() {
  g_port = plat::OpenSerialPort(u"COM1:");
  CHECK(g_port != plat::kInvalidHandle);
  if (g_port == plat::kInvalidHandle) return false;
  plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 10, 1000};
  CHECK(plat::SetCommTimeouts(g_port, &timeouts));
  CHECK(plat::SetCommEventMask(g_port, plat::COMM_EV_RXCHAR));
  return true;
}

void ClosePort() {
  CHECK(plat::CloseHandle(g_port));
  g_port = plat::kInvalidHandle;
}

// The threads of this process, as the system lists them.
int ThreadsOfThisProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  }
  CloseHandle(snapshot);
  return count;
}

std::uint32_t WaitOnPort() {
  std::uint32_t events = 0;
  g_waitResult = plat::WaitCommEvent(g_port, &events) ? 1 : 0;
  g_waitEvents = static_cast<LONG>(events);
  g_waitEnded = 1;
  return 0;
}

// Runs `operation` and tells whether it came back at once, not held behind the wait in the other thread.
template <class Operation>
bool ReturnsAtOnce(Operation operation) {
  const DWORD before = GetTickCount();
  const bool ok = operation();
  return ok && GetTickCount() - before < 500;
}

// The reconfigure message, the settings program's start and the handover act on the port while the
// reader waits on it: the RTS pulse, the line settings and the close each return at once, the wait stays
// pending through the first two, and the close ends it with failure.
void OtherCallsWhileAWaitIsPending() {
  if (g_port == plat::kInvalidHandle) return;
  g_waitEnded = 0;
  CHECK(plat::SetCommEventMask(g_port, plat::COMM_EV_RXCHAR));
  const plat::Handle reader = plat::CreateThread(WaitOnPort);
  plat::Sleep(300);
  CHECK(g_waitEnded == 0);  // nothing arrives: it waits

  plat::LineSettings settings{};
  settings.length = sizeof settings;
  CHECK(ReturnsAtOnce([&] { return plat::GetLineSettings(g_port, &settings); }));
  settings.flags &= ~plat::LINE_RTS_CONTROL_MASK;
  CHECK(ReturnsAtOnce([&] { return plat::SetLineSettings(g_port, &settings); }));
  settings.flags |= 0x1000u;
  CHECK(ReturnsAtOnce([&] { return plat::SetLineSettings(g_port, &settings); }));
  plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 10, 1000};
  CHECK(ReturnsAtOnce([&] { return plat::SetCommTimeouts(g_port, &timeouts); }));
  unsigned char byte = 0;
  std::uint32_t got = 99;
  CHECK(ReturnsAtOnce([&] { return plat::ReadPort(g_port, &byte, 1, &got); }));
  CHECK_EQ(got, 0u);
  plat::Sleep(100);
  CHECK(g_waitEnded == 0);  // none of them ended the wait

  CHECK(ReturnsAtOnce([&] { return plat::CloseHandle(g_port); }));
  const bool ended = WaitForSingleObject(reinterpret_cast<HANDLE>(reader), 3000) == WAIT_OBJECT_0;
  CHECK(ended);
  if (g_waitResult != 0) std::printf("serial: the wait succeeded with events %#lx\n", g_waitEvents);
  CHECK(g_waitResult == 0);  // the wait fails: the port is gone
  if (!ended) plat::TerminateThread(reader, 1);
  plat::CloseHandle(reader);

  // Every call through the closed port fails, without touching whatever the system may have given its
  // handle to since.
  std::uint32_t events = 0;
  CHECK(!plat::WaitCommEvent(g_port, &events));
  CHECK(!plat::ReadPort(g_port, &byte, 1, &got));
  CHECK(!plat::SetLineSettings(g_port, &settings));

  // The port is free again for the next owner, under its device name too.
  g_port = plat::OpenSerialPort(u"\\\\.\\COM1");
  CHECK(g_port != plat::kInvalidHandle);
}

// The shutdown ends the reader while it waits on the port: the wait is given up at once, the thread ends
// with the exit code asked for, and the port stays open and usable for the one who holds it.
void EndingTheWaiterLeavesThePort() {
  if (g_port == plat::kInvalidHandle) return;
  g_waitEnded = 0;
  CHECK(plat::SetCommEventMask(g_port, plat::COMM_EV_RXCHAR));
  const plat::Handle reader = plat::CreateThread(WaitOnPort);
  plat::Sleep(300);
  CHECK(g_waitEnded == 0);
  const DWORD before = GetTickCount();
  CHECK(plat::TerminateThread(reader, 2));
  CHECK(GetTickCount() - before < 1000);
  DWORD code = 0;
  GetExitCodeThread(reinterpret_cast<HANDLE>(reader), &code);
  CHECK_EQ(code, 2u);
  CHECK(g_waitEnded == 0);  // it left inside the wait
  plat::CloseHandle(reader);

  plat::LineSettings settings{};
  settings.length = sizeof settings;
  CHECK(plat::GetLineSettings(g_port, &settings));
  CHECK(plat::SetLineSettings(g_port, &settings));

  ExpectToRead("CD");  // the next reader gets the next bytes, all of them, in order
  ClosePort();
}

// The settings program's reader sets the wide mask again at each start, while a wait may still be pending:
// the new mask ends that wait without an event, and the bytes that come after it are read.
void ANewMaskEndsAWait() {
  if (!OpenAsBetweenKeys()) return;
  g_waitEnded = 0;
  const plat::Handle reader = plat::CreateThread(WaitOnPort);
  plat::Sleep(300);
  CHECK(g_waitEnded == 0);
  CHECK(plat::SetCommEventMask(g_port, plat::COMM_EV_RXCHAR | plat::COMM_EV_CTS));
  const bool ended = WaitForSingleObject(reinterpret_cast<HANDLE>(reader), 3000) == WAIT_OBJECT_0;
  CHECK(ended);
  CHECK(g_waitResult == 1);  // a wake-up, not a failure: the port is still open
  CHECK_EQ(g_waitEvents, 0);
  if (!ended) plat::TerminateThread(reader, 1);
  plat::CloseHandle(reader);

  CHECK(plat::SetCommEventMask(g_port, plat::COMM_EV_RXCHAR));
  ExpectToRead("EF");
  ClosePort();
}

// A burst of keys comes in while the reader is busy: the read after its wake-up returns every byte the
// port holds, not a part of them or none (those would wait for the next wake-up, or be read as nothing).
// Several rounds, as the system may complete a read of bytes it holds either at once or a moment later.
void AReadReturnsEveryHeldByte() {
  if (!OpenAsBetweenKeys()) return;
  for (int round = 0; round < 20; ++round) {
    Say("send GHIJKL");
    std::uint32_t events = 0;
    for (int wakeUps = 0; wakeUps < 3 && (events & plat::COMM_EV_RXCHAR) == 0; ++wakeUps) {
      CHECK(plat::WaitCommEvent(g_port, &events));
    }
    plat::Sleep(50);  // the rest of the burst is in by now
    char text[16] = {};
    std::uint32_t got = 0;
    CHECK(plat::ReadPort(g_port, text, sizeof text - 1, &got));
    if (got != 6 || std::strcmp(text, "GHIJKL") != 0) {
      std::printf("serial: round %d read \"%s\"\n", round, text);
      CHECK_EQ(got, 6u);
      plat::Sleep(200);
      while (plat::ReadPort(g_port, text, sizeof text - 1, &got) && got > 0) {
      }
      break;
    }
  }
  ClosePort();
}

volatile LONG g_stopCancelling = 0;
volatile LONG g_emptyWakeUps = 0;

// Plays a port driver that cancels the pending read on its own, again and again.
DWORD WINAPI CancelReadsOfThePort(void*) {
  while (g_stopCancelling == 0) {
    CancelIoEx(reinterpret_cast<HANDLE>(g_port), nullptr);
    ::Sleep(5);
  }
  return 0;
}

std::uint32_t WaitUntilACharacterArrives() {
  for (int i = 0; i < 1000; ++i) {
    std::uint32_t events = 0;
    const bool ok = plat::WaitCommEvent(g_port, &events);
    if (ok && (events & plat::COMM_EV_RXCHAR) != 0) break;
    InterlockedIncrement(&g_emptyWakeUps);
  }
  g_waitEnded = 1;
  return 0;
}

// A cancel that the backend did not ask for is no wake-up to wait again after: the waits that follow do
// not use the read that the port's driver keeps cancelling, so the reader sleeps until a byte comes.
void ACancelFromElsewhereDoesNotSpinTheReader() {
  if (!OpenAsBetweenKeys()) return;
  g_waitEnded = 0;
  g_emptyWakeUps = 0;
  g_stopCancelling = 0;
  const plat::Handle reader = plat::CreateThread(WaitUntilACharacterArrives);
  plat::Sleep(200);
  HANDLE canceller = ::CreateThread(nullptr, 0, CancelReadsOfThePort, nullptr, 0, nullptr);
  plat::Sleep(500);
  InterlockedExchange(&g_stopCancelling, 1);
  WaitForSingleObject(canceller, 2000);
  ::CloseHandle(canceller);
  std::printf("serial: %ld wake-ups without a character while reads were cancelled\n", g_emptyWakeUps);
  CHECK(g_emptyWakeUps <= 2);
  Say("send MN");
  const bool ended = WaitForSingleObject(reinterpret_cast<HANDLE>(reader), 3000) == WAIT_OBJECT_0;
  CHECK(ended);
  if (!ended) plat::TerminateThread(reader, 1);
  plat::CloseHandle(reader);
  char text[8] = {};
  std::uint32_t got = 0;
  plat::Sleep(50);
  CHECK(plat::ReadPort(g_port, text, sizeof text - 1, &got));
  CHECK(std::strcmp(text, "MN") == 0);
  ClosePort();
}

// Between keys the reader sleeps in its wait, and the process with it: a wait for received characters
// starts no thread of the system's to watch the line.
void AWaitForCharactersStartsNoThread() {
  if (!OpenAsBetweenKeys()) return;
  g_waitEnded = 0;
  const int before = ThreadsOfThisProcess();
  const plat::Handle reader = plat::CreateThread(WaitOnPort);
  plat::Sleep(300);
  const int whileWaiting = ThreadsOfThisProcess();
  CHECK(g_waitEnded == 0);
  std::printf("serial: threads before the wait %d, while waiting %d\n", before, whileWaiting);
  CHECK_EQ(whileWaiting, before + 1);  // the waiter itself, nothing else
  CHECK(plat::TerminateThread(reader, 2));
  plat::CloseHandle(reader);
  ClosePort();
}

// Polls for up to three seconds for what the other end sends to show as input waiting.
bool InputShowsPending() {
  for (int i = 0; i < 300; ++i) {
    if (plat::SerialInputPending(g_port)) return true;
    plat::Sleep(10);
  }
  return false;
}

// The output thread asks whether the port holds bytes that the reader has not taken, while the reader is
// kept from running in its wait (suspended) or has stopped reading: in both the answer is yes, and looking
// takes nothing away: the reader then gets every byte, and the answer turns no.
void InputWaitingUnreadIsSeenFromAnotherThread() {
  if (!OpenAsBetweenKeys()) return;
  CHECK(!plat::SerialInputPending(g_port));  // nothing has arrived

  g_waitEnded = 0;
  const plat::Handle reader = plat::CreateThread(WaitOnPort);
  plat::Sleep(300);
  CHECK(g_waitEnded == 0);
  CHECK(SuspendThread(reinterpret_cast<HANDLE>(reader)) != static_cast<DWORD>(-1));
  CHECK(!plat::SerialInputPending(g_port));  // a pending read wait with nothing come in is no input
  Say("send P");
  CHECK(InputShowsPending());
  plat::Sleep(50);
  CHECK(plat::SerialInputPending(g_port));  // looking again finds it still there
  ResumeThread(reinterpret_cast<HANDLE>(reader));
  const bool ended = WaitForSingleObject(reinterpret_cast<HANDLE>(reader), 3000) == WAIT_OBJECT_0;
  CHECK(ended);
  CHECK(g_waitResult == 1 && (g_waitEvents & plat::COMM_EV_RXCHAR) != 0);
  if (!ended) plat::TerminateThread(reader, 1);
  plat::CloseHandle(reader);
  CHECK(plat::SerialInputPending(g_port));  // woken, not yet read
  char text[8] = {};
  std::uint32_t got = 0;
  CHECK(plat::ReadPort(g_port, text, sizeof text - 1, &got));
  CHECK(std::strcmp(text, "P") == 0);
  CHECK(!plat::SerialInputPending(g_port));

  // No wait pending: the bytes sit in the port's queue.
  Say("send QR");
  CHECK(InputShowsPending());
  plat::Sleep(50);
  std::memset(text, 0, sizeof text);
  CHECK(plat::ReadPort(g_port, text, sizeof text - 1, &got));
  CHECK(std::strcmp(text, "QR") == 0);
  CHECK(!plat::SerialInputPending(g_port));

  const plat::Handle closed = g_port;
  ClosePort();
  CHECK(!plat::SerialInputPending(closed));
}

}  // namespace

void RunSerialTests() {
  check::Group("COM1: opens and takes the driver's line settings and time-outs", OpenAndConfigure);
  check::Group("a wait on the port ends when bytes arrive; reads return at once", WaitAndRead);
  check::Group("the line settings and the close go through while a wait is pending; the close ends it",
               OtherCallsWhileAWaitIsPending);
  check::Group("ending the waiting reader leaves the port open, and the next reader gets every byte",
               EndingTheWaiterLeavesThePort);
  check::Group("a new event mask ends a pending wait without an event; later bytes are read",
               ANewMaskEndsAWait);
  check::Group("a read after a wake-up returns every byte the port holds", AReadReturnsEveryHeldByte);
  check::Group("reads cancelled by the port's own driver do not make the reader spin",
               ACancelFromElsewhereDoesNotSpinTheReader);
  check::Group("a wait for received characters starts no thread to watch the line",
               AWaitForCharactersStartsNoThread);
  check::Group("input waiting unread shows from another thread, and looking takes none of it",
               InputWaitingUnreadIsSeenFromAnotherThread);
}
