// The installer hook library: the four entry points that the handheld's package installer calls around
// installing and removing the package. Each returns 0, which the installer reads as "go on" for the two
// Init hooks and as "finished" for the two Exit hooks. None of them looks at its arguments.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The installer's calling convention for setup hooks; the .def file keeps the exported names plain.
#if defined(_WIN32)
#define SETUP_HOOK __stdcall
#else
#define SETUP_HOOK
#endif

#if defined(KELLIN_BUILDING) && !defined(_WIN32)
#define KELLIN_EXPORT __attribute__((visibility("default")))
#else
#define KELLIN_EXPORT
#endif

extern "C" {

KELLIN_EXPORT std::int32_t SETUP_HOOK Install_Init(plat::Window owner, std::int32_t firstCall,
                                                   std::int32_t previouslyInstalled,
                                                   const plat::Char* installFolder);
KELLIN_EXPORT std::int32_t SETUP_HOOK Install_Exit(plat::Window owner, const plat::Char* installFolder,
                                                   std::uint16_t failedFolders, std::uint16_t failedFiles,
                                                   std::uint16_t failedRegKeys, std::uint16_t failedRegValues,
                                                   std::uint16_t failedShortcuts);
KELLIN_EXPORT std::int32_t SETUP_HOOK Uninstall_Init(plat::Window owner, const plat::Char* installFolder);
KELLIN_EXPORT std::int32_t SETUP_HOOK Uninstall_Exit(plat::Window owner);

}  // extern "C"

// The exports' types, for an installer (or a test) that looks them up by name.
using InstallInitProc = decltype(&Install_Init);
using InstallExitProc = decltype(&Install_Exit);
using UninstallInitProc = decltype(&Uninstall_Init);
using UninstallExitProc = decltype(&Uninstall_Exit);
