// Output and clock helpers shared by the probes of the end-to-end harness. Header-only: each probe is one
// translation unit.
//
// Every line goes out with one WriteFile on the standard output, which the harness reads through a pipe
// or a file while the probe runs, so nothing may sit in a buffer. Times are microseconds of the Unix
// wall clock (GetSystemTimePreciseAsFileTime, which Wine takes from CLOCK_REALTIME), the same clock as
// the keyboard emulator's log, so the two ends of a measurement can be compared directly.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace probe {

inline CRITICAL_SECTION& OutLock() {
  static CRITICAL_SECTION lock;
  static bool ready = [] {
    InitializeCriticalSection(&lock);
    return true;
  }();
  (void)ready;
  return lock;
}

inline void Write(const char* text, size_t length) {
  DWORD written = 0;
  EnterCriticalSection(&OutLock());
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
  LeaveCriticalSection(&OutLock());
}

inline void Say(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
  Write(line, static_cast<size_t>(n));
}

inline unsigned long long UnixMicros() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - 116444736000000000ULL) / 10;
}

// Writes `"<text>"` as UTF-8 into out, with \r, \n, \t, \\ and \" escaped and other control characters as
// \u00XX, so that a whole multi-line text fits on one line that a shell script can compare and that reads
// as a JSON string. Returns the length written (out is terminated).
inline size_t Quote(const wchar_t* text, int length, char* out, size_t capacity) {
  size_t used = 0;
  auto put = [&](const char* s, size_t n) {
    if (used + n + 2 >= capacity) return;
    memcpy(out + used, s, n);
    used += n;
  };
  put("\"", 1);
  for (int i = 0; i < length; ++i) {
    const wchar_t c = text[i];
    if (c == L'\r') {
      put("\\r", 2);
    } else if (c == L'\n') {
      put("\\n", 2);
    } else if (c == L'\t') {
      put("\\t", 2);
    } else if (c == L'\\') {
      put("\\\\", 2);
    } else if (c == L'"') {
      put("\\\"", 2);
    } else if (c < 0x20) {
      char hex[12];
      snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
      put(hex, strlen(hex));
    } else {
      char utf8[8];
      // A lone surrogate half converts to U+FFFD; pairs are taken together.
      int units = (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) ? 2 : 1;
      int n = WideCharToMultiByte(CP_UTF8, 0, text + i, units, utf8, sizeof utf8, nullptr, nullptr);
      if (n > 0) put(utf8, static_cast<size_t>(n));
      i += units - 1;
    }
  }
  put("\"", 1);
  out[used] = 0;
  return used;
}

// Reads one line of the standard input into line (without the line end); false at the end of input.
inline bool ReadLine(char* line, size_t capacity) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  size_t used = 0;
  for (;;) {
    char c;
    DWORD got = 0;
    if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) {
      line[used] = 0;
      return used > 0;
    }
    if (c == '\n') break;
    if (used + 1 < capacity) line[used++] = c;
  }
  if (used > 0 && line[used - 1] == '\r') --used;
  line[used] = 0;
  return true;
}

}  // namespace probe
