// What a program module offers the replay tool: the program's entry, and a look at the key-path threads it
// runs. Each start of a program loads its own copy of the module, so each simulated process has its own
// process-wide variables and static initialisation, as a real process does.
#pragma once

#include "platform/platform.h"

#define NIMBRA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// The program's main thread: runs the program from its start to its end.
using ProgramModuleMain = int (*)(plat::Instance instance);
// The reader and output threads the program runs now (0 when none), as its own variables hold them.
using ProgramModuleThreads = void (*)(plat::Handle* reader, plat::Handle* output);
// 1 while this copy's entry has never run: a copy is only ever used for one process.
using ProgramModuleFresh = int (*)();

inline constexpr const char* kProgramModuleMain = "NimbraProgramMain";
inline constexpr const char* kProgramModuleThreads = "NimbraKeyPathThreads";
inline constexpr const char* kProgramModuleFresh = "NimbraModuleFresh";
