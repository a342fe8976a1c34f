// The Windows backend's test program. Runs under Wine with an X server (see run.sh); exit code 0 when
// every check passed.
#include <cstdio>

#include "platform/platform.h"
#include "tests/win32/check.h"
#include "tests/win32/tests.h"

int ProgramMain(plat::Instance) {
  RunKeyboardTests();
  std::printf("%d failed checks\n", check::Failures());
  return check::Failures() == 0 ? 0 : 1;
}
