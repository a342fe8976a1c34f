// Serial probe for the end-to-end harness: opens a COM port the way the driver does, prints every
// byte that arrives with the wall-clock time of its arrival, and pulses RTS when asked on stdin.
//
// Output, one line each, flushed at once (stdout is a pipe that the harness reads while we run):
//   ready <port> modem=<hex>            set-up done; bytes sent from now on are seen
//   rx <hh> <unix-us>                   one received byte and when ReadFile returned it
//   event <hex>                         WaitCommEvent result (only with --events)
//   rts-pulse ok|failed <err>           answer to the stdin command "rts"
//   error <what> <GetLastError>         a failed call; set-up failures end the probe with exit code 3
// Stdin commands, one a line: "rts" (RTS off, then on, as two SetCommState calls), "quit".
// Options: --port NAME (default COM1:), --count N (exit 0 after N bytes), --seconds S (exit 4 after S
// seconds), --events, --mask HEX (event mask, default 139: RXCHAR, CTS, DSR, RLSD, RING), --overlapped,
// --read-wait.
//
// --type MAP makes the probe the bare chain of the latency measurement: each received byte that MAP names
// ("1e:a,39:20,..."; hex byte, then the character or its hex code) is typed at once, before anything is
// printed, as the driver types a character (a Unicode press, then its release, each one SendInput), with
// no decoding, no key state and no other thread in between. What this chain takes is Wine's and the
// window's share of a key's latency; the driver's own share is what it takes beyond.
// --overlapped opens the port for overlapped operations, as the driver does (its wait must be one that
// another thread can end), and waits and reads through OVERLAPPED records with events, as it does: the
// same chain with Wine's cost of that mode. As the driver does, it asks the port how much it holds before
// a read and reads only that: Wine keeps an overlapped read that finds nothing pending until the next byte,
// although the time-outs ask it to return at once, and the chain would then wait in that read instead of
// in WaitCommEvent.
// --read-wait (with --overlapped implied) waits as the driver waits between keys: a pending read of one
// byte, with no read time-outs, in place of WaitCommEvent; the byte it takes is the first one handled.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "probe_io.h"

namespace {

using probe::Say;
using probe::UnixMicros;

HANDLE g_port = INVALID_HANDLE_VALUE;
DCB g_dcb;
long g_seconds = 0;
bool g_overlapped = false;
bool g_readWait = false;
unsigned char g_lookahead = 0;  // the byte that ended a read wait
bool g_haveLookahead = false;
HANDLE g_waitDone = nullptr;
HANDLE g_readDone = nullptr;
wchar_t g_typeMap[256];  // --type: the character each byte types, 0 for none

bool ParseTypeMap(const char* map) {
  while (*map) {
    char* end = nullptr;
    unsigned long byte = strtoul(map, &end, 16);
    if (end == map || *end != ':' || byte > 0xFF) return false;
    map = end + 1;
    unsigned long ch = static_cast<unsigned char>(*map);
    if (map[0] && map[1] && map[1] != ',') {
      ch = strtoul(map, &end, 16);
      if (end == map || ch == 0 || ch > 0xFFFF) return false;
      map = end;
    } else if (*map) {
      ++map;
    } else {
      return false;
    }
    g_typeMap[byte] = static_cast<wchar_t>(ch);
    if (*map == ',') ++map;
  }
  return true;
}

void TypeCharacter(wchar_t c) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = c;
  input.ki.dwFlags = KEYEVENTF_UNICODE;
  SendInput(1, &input, sizeof input);
  input.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

// The reconfigure pulse: RTS disabled and enabled again by two applications of the line settings.
void PulseRts() {
  g_dcb.fRtsControl = RTS_CONTROL_DISABLE;
  if (!SetCommState(g_port, &g_dcb)) {
    Say("rts-pulse failed %lu\n", GetLastError());
    return;
  }
  g_dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(g_port, &g_dcb)) {
    Say("rts-pulse failed %lu\n", GetLastError());
    return;
  }
  Say("rts-pulse ok\n");
}

DWORD WINAPI CommandThread(LPVOID) {
  char line[64];
  while (probe::ReadLine(line, sizeof line)) {
    if (strcmp(line, "rts") == 0)
      PulseRts();
    else if (strcmp(line, "quit") == 0)
      ExitProcess(0);
    else if (line[0])
      Say("error unknown-command 0\n");
  }
  return 0;  // stdin closed: keep serving
}

// The port's wait and read in the mode the port was opened in; an overlapped one is waited out at once.
bool WaitForEvent(DWORD* mask) {
  if (!g_overlapped) return WaitCommEvent(g_port, mask, nullptr) != FALSE;
  OVERLAPPED wait{};
  wait.hEvent = g_waitDone;
  DWORD got = 0;
  if (g_readWait) {
    *mask = EV_RXCHAR;
    if (!ReadFile(g_port, &g_lookahead, 1, nullptr, &wait) && GetLastError() != ERROR_IO_PENDING)
      return false;
    if (!GetOverlappedResult(g_port, &wait, &got, TRUE)) return false;
    g_haveLookahead = got == 1;
    return true;
  }
  if (WaitCommEvent(g_port, mask, &wait)) return true;
  return GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(g_port, &wait, &got, TRUE);
}

bool ReadByte(unsigned char* byte, DWORD* got) {
  if (!g_overlapped) return ReadFile(g_port, byte, 1, got, nullptr) != FALSE;
  if (g_haveLookahead) {
    *byte = g_lookahead;
    *got = 1;
    g_haveLookahead = false;
    return true;
  }
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(g_port, &errors, &status)) return false;
  *got = 0;
  if (status.cbInQue == 0) return true;
  OVERLAPPED read{};
  read.hEvent = g_readDone;
  if (!ReadFile(g_port, byte, 1, nullptr, &read) && GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(g_port, &read, got, TRUE) != FALSE;
}

DWORD WINAPI WatchdogThread(LPVOID) {
  Sleep(static_cast<DWORD>(g_seconds * 1000));
  Say("error timeout 0\n");
  ExitProcess(4);
}

}  // namespace

int main(int argc, char** argv) {
  const char* portName = "COM1:";
  long count = -1;
  bool events = false;
  unsigned long mask = 0x139;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--port") == 0 && i + 1 < argc)
      portName = argv[++i];
    else if (strcmp(argv[i], "--count") == 0 && i + 1 < argc)
      count = strtol(argv[++i], nullptr, 10);
    else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      g_seconds = strtol(argv[++i], nullptr, 10);
    else if (strcmp(argv[i], "--mask") == 0 && i + 1 < argc)
      mask = strtoul(argv[++i], nullptr, 16);
    else if (strcmp(argv[i], "--events") == 0)
      events = true;
    else if (strcmp(argv[i], "--overlapped") == 0)
      g_overlapped = true;
    else if (strcmp(argv[i], "--read-wait") == 0)
      g_overlapped = g_readWait = true;
    else if (strcmp(argv[i], "--type") == 0 && i + 1 < argc && ParseTypeMap(argv[i + 1]))
      ++i;
    else {
      Say("error usage 0\n");
      return 2;
    }
  }
  if (g_seconds > 0) CreateThread(nullptr, 0, WatchdogThread, nullptr, 0, nullptr);

  wchar_t widePort[64];
  MultiByteToWideChar(CP_ACP, 0, portName, -1, widePort, 64);
  g_port = CreateFileW(widePort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       g_overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
  if (g_port == INVALID_HANDLE_VALUE) {
    Say("error open %lu\n", GetLastError());
    return 3;
  }
  g_waitDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  memset(&g_dcb, 0, sizeof g_dcb);
  g_dcb.DCBlength = sizeof g_dcb;
  GetCommState(g_port, &g_dcb);
  g_dcb.BaudRate = 4800;
  g_dcb.ByteSize = 8;
  g_dcb.Parity = NOPARITY;
  g_dcb.StopBits = ONESTOPBIT;
  // The flag word the driver uses, 0x1093: binary, parity check flag, DTR on, transmit on after XOFF,
  // RTS on; no flow control, no error or null handling, no abort on error.
  g_dcb.fBinary = TRUE;
  g_dcb.fParity = TRUE;
  g_dcb.fOutxCtsFlow = FALSE;
  g_dcb.fOutxDsrFlow = FALSE;
  g_dcb.fDtrControl = DTR_CONTROL_ENABLE;
  g_dcb.fDsrSensitivity = FALSE;
  g_dcb.fTXContinueOnXoff = TRUE;
  g_dcb.fOutX = FALSE;
  g_dcb.fInX = FALSE;
  g_dcb.fErrorChar = FALSE;
  g_dcb.fNull = FALSE;
  g_dcb.fRtsControl = RTS_CONTROL_ENABLE;
  g_dcb.fAbortOnError = FALSE;
  if (!SetCommState(g_port, &g_dcb)) {
    Say("error SetCommState %lu\n", GetLastError());
    return 3;
  }

  COMMTIMEOUTS timeouts;
  GetCommTimeouts(g_port, &timeouts);
  timeouts.ReadIntervalTimeout = g_readWait ? 0 : MAXDWORD;  // no read time-outs: a read waits for its bytes
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 1000;
  if (!SetCommTimeouts(g_port, &timeouts)) {
    Say("error SetCommTimeouts %lu\n", GetLastError());
    return 3;
  }
  if (!SetCommMask(g_port, mask)) {
    Say("error SetCommMask %lu\n", GetLastError());
    return 3;
  }

  DWORD modem = 0;
  if (!GetCommModemStatus(g_port, &modem)) Say("error GetCommModemStatus %lu\n", GetLastError());
  CreateThread(nullptr, 0, CommandThread, nullptr, 0, nullptr);
  Say("ready %s modem=%lx\n", portName, modem);

  long received = 0;
  int failuresInARow = 0;
  for (;;) {
    DWORD mask = 0;
    if (!WaitForEvent(&mask)) {
      Say("error WaitCommEvent %lu\n", GetLastError());
      // A wait that cannot work fails at once; stop rather than spin.
      if (++failuresInARow == 20) return 3;
      Sleep(50);
      continue;
    }
    failuresInARow = 0;
    if (events) Say("event %lx\n", mask);
    for (;;) {
      unsigned char byte = 0;
      DWORD got = 0;
      if (!ReadByte(&byte, &got)) {
        Say("error ReadFile %lu\n", GetLastError());
        break;
      }
      if (got == 0) break;
      if (g_typeMap[byte] != 0) TypeCharacter(g_typeMap[byte]);
      Say("rx %02x %llu\n", byte, UnixMicros());
      if (++received == count) return 0;
    }
  }
}
