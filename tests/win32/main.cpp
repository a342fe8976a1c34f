// The Windows backend's test program. Runs under Wine with an X server (see run.sh); exit code 0 when
// every check passed.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>
#include <cwchar>

#include "platform/win32/address_wait.h"
#include "tests/win32/check.h"
#include "tests/win32/tests.h"

int ProgramMain(plat::Instance) {
  // Started by the shell-execute test to show that a program starts: nothing more to do.
  if (std::wcsstr(GetCommandLineW(), L"--exit-at-once") != nullptr) return 0;
  // Only with the pseudo-terminal that run_serial.sh maps to COM1: never open a port otherwise.
  if (std::wcsstr(GetCommandLineW(), L"--serial-on-mapped-pty") != nullptr) {
    RunSerialTests();
    std::printf("%d failed checks\n", check::Failures());
    return check::Failures() == 0 ? 0 : 1;
  }
  // One group alone, for a quick look at the desktop's services.
  if (std::wcsstr(GetCommandLineW(), L"--desktop-only") != nullptr) {
    RunDesktopTests();
    std::printf("%d failed checks\n", check::Failures());
    return check::Failures() == 0 ? 0 : 1;
  }
  // Run by the library-loading test with a planted library of the system's name beside it.
  if (std::wcsstr(GetCommandLineW(), L"--look-up-address-wait") != nullptr) {
    return LookUpAddressWaitAndReport();
  }
  // The threads, the lock and the events once more as on a system that cannot wait on a word of memory,
  // so that their fall-backs are tried too (run.sh runs both).
  if (std::wcsstr(GetCommandLineW(), L"--without-address-wait") != nullptr) {
    win32::address_wait::TurnOffBeforeFirstUse();
    RunThreadTests();
    RunEventWaitTests();
    std::printf("%d failed checks\n", check::Failures());
    return check::Failures() == 0 ? 0 : 1;
  }

  RunRegistryTests();
  RunEmulationTests();
  RunThreadTests();
  RunThreadLocalTests();
  RunEventWaitTests();
  RunWatchingTests();
  RunSystemServiceTests();
  RunWindowTests();
  RunWindowOwnerTests();
  RunKeyboardTests();
  RunKeyScanTests();
  RunMouseTests();
  RunDialogTests();
  RunPropertySheetTests();
  RunCommandBarTests();
  RunDesktopTests();
  std::printf("%d failed checks\n", check::Failures());
  return check::Failures() == 0 ? 0 : 1;
}
