// A small stand-in for the device's package installer: loads the hook library by its path, looks up the
// four hooks by name, and calls those named on the command line, in that order, with the arguments an
// installer passes (no owner window, the installation folder, no failures).
//
//   nimbra_installer_probe.exe LIBRARY [install-init|install-exit|uninstall-init|uninstall-exit ...]
//
// Output, one line each:
//   exports Install_Init=<yes|no> Install_Exit=<yes|no> Uninstall_Init=<yes|no> Uninstall_Exit=<yes|no>
//   <hook> returned <value> after <ms> ms
//   error <what> <GetLastError>          exit code 3 (library not loaded), 2 (usage or missing export)
#include <windows.h>

#include <cstring>

#include "probe_io.h"

namespace {

using InstallInit = int(WINAPI*)(HWND, BOOL, BOOL, LPCWSTR);
using InstallExit = int(WINAPI*)(HWND, LPCWSTR, WORD, WORD, WORD, WORD, WORD);
using UninstallInit = int(WINAPI*)(HWND, LPCWSTR);
using UninstallExit = int(WINAPI*)(HWND);

constexpr const wchar_t* kInstallFolder = L"\\Program Files\\Nimbra";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    probe::Say("error usage 0\n");
    return 2;
  }
  wchar_t path[MAX_PATH];
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, path, MAX_PATH);
  HMODULE library = LoadLibraryW(path);
  if (!library) {
    probe::Say("error LoadLibrary %lu\n", GetLastError());
    return 3;
  }
  auto lookUp = [library](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(library, name));
  };
  auto installInit = reinterpret_cast<InstallInit>(lookUp("Install_Init"));
  auto installExit = reinterpret_cast<InstallExit>(lookUp("Install_Exit"));
  auto uninstallInit = reinterpret_cast<UninstallInit>(lookUp("Uninstall_Init"));
  auto uninstallExit = reinterpret_cast<UninstallExit>(lookUp("Uninstall_Exit"));
  probe::Say("exports Install_Init=%s Install_Exit=%s Uninstall_Init=%s Uninstall_Exit=%s\n",
             installInit ? "yes" : "no", installExit ? "yes" : "no", uninstallInit ? "yes" : "no",
             uninstallExit ? "yes" : "no");
  if (!installInit || !installExit || !uninstallInit || !uninstallExit) return 2;

  for (int i = 2; i < argc; ++i) {
    const DWORD start = GetTickCount();
    int result;
    if (strcmp(argv[i], "install-init") == 0) {
      result = installInit(nullptr, TRUE, FALSE, kInstallFolder);
    } else if (strcmp(argv[i], "install-exit") == 0) {
      result = installExit(nullptr, kInstallFolder, 0, 0, 0, 0, 0);
    } else if (strcmp(argv[i], "uninstall-init") == 0) {
      result = uninstallInit(nullptr, kInstallFolder);
    } else if (strcmp(argv[i], "uninstall-exit") == 0) {
      result = uninstallExit(nullptr);
    } else {
      probe::Say("error usage 0\n");
      return 2;
    }
    probe::Say("%s returned %d after %lu ms\n", argv[i], result, GetTickCount() - start);
  }
  FreeLibrary(library);
  return 0;
}
