// Starts the real programs on the simulated handheld, each start in a fresh copy of the program's module, so
// each simulated process has its own process-wide variables and static initialisation.
#pragma once

#include <string>

#include "platform/platform.h"

namespace keytrace {

enum class ProgramKind { Driver, Settings };

// Starts the program (the simulator's program model: its windows, life objects and ports go at its end). 0,
// with the reason in `problem`, when its module cannot be loaded.
plat::Handle StartProgramModule(ProgramKind kind, std::string* problem);
// The reader and output threads that the program's own variables name now (0 when none). False for a program
// that this loader did not start.
bool ProgramKeyPathThreads(plat::Handle program, plat::Handle* reader, plat::Handle* output);
// Whether the program's reader thread runs now.
bool ProgramReads(plat::Handle program);
// Unloads every copy loaded since the last call. The world that ran them must have ended (sim::Shutdown or
// sim::Reset), so that no thread runs their code any more.
void UnloadProgramModules();

}  // namespace keytrace
