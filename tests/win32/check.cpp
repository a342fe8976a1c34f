/*
 * Counts each failure twice, for the whole run and for the current group, whose count Group clears
 * before the body and reads afterwards.
 */
#include "tests/win32/check.h"

#include <cstdio>

namespace check {

namespace {
int g_failures = 0;
int g_groupFailures = 0;
}  // namespace

void Fail(const char* file, int line, const char* what) {
  ++g_failures;
  ++g_groupFailures;
  std::printf("  FAILED %s:%d: %s\n", file, line, what);
  // Flushed at once so that a later crash cannot swallow the line.
  std::fflush(stdout);
}

int Failures() {
  return g_failures;
}

void Group(const char* name, void (*body)()) {
  g_groupFailures = 0;
  std::printf("[ RUN  ] %s\n", name);
  std::fflush(stdout);
  body();
  std::printf("[ %s ] %s\n", g_groupFailures == 0 ? " OK " : "FAIL", name);
  std::fflush(stdout);
}

}  // namespace check
