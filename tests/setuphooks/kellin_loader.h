// Loads the installer hook library from its file, as the package installer does, and finds its four exports
// by name. Test support only.
#pragma once

#include <string>

#include "setuphooks/kellin.h"

struct KellinExports {
  InstallInitProc installInit = nullptr;
  InstallExitProc installExit = nullptr;
  UninstallInitProc uninstallInit = nullptr;
  UninstallExitProc uninstallExit = nullptr;
};

// Loads the library once per test process; an empty error when all four exports were found.
const KellinExports& LoadKellin(std::string* error);
