// keytrace's whole-system mode: the real driver and the real settings program on the simulated handheld,
// played by a script of what the user and the system do, with a record of everything a judge needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tools/keytrace/replay.h"

namespace keytrace {

// Who reads the keyboard: the program that holds "COM1:" while its reader thread runs.
enum class Reader { Nobody, Driver, Settings };
const char* ReaderName(Reader reader);

struct ReaderChange {
  std::uint32_t atMs;
  Reader reader;
};

// A script line of the whole system as it was carried out: `done` false when it could not apply (a click
// with no Settings page shown, a kill with nothing to kill, ...).
struct SystemAction {
  std::uint32_t atMs;
  ScriptEvent::Kind kind;
  std::string action;
  bool done;
};

// A stall as it was applied: the threads kept from running, whose they were, from when and how long.
struct AppliedStall {
  std::uint32_t atMs;
  std::uint32_t forMs;
  ScriptEvent::Stalled stalled;
  Reader of;  // whose threads, for reader and output; Nobody for all
  std::vector<plat::Handle> threads;
};

// A program's life on the handheld.
struct ProgramLife {
  plat::Handle program;
  Reader kind;  // Driver or Settings
  std::uint32_t startMs;
  std::uint32_t endMs;  // 0xFFFFFFFF while it ran at the end of the script
};

// Who holds "COM1:" open, by program name ("" closed).
struct HolderChange {
  std::uint32_t atMs;
  std::string holder;
};

struct SystemRun {
  std::vector<sim::Effect> effects;  // the whole trace of effects
  std::vector<sim::Arrival> arrivals;
  std::vector<sim::PortRead> reads;   // every byte read, by whom
  std::vector<ReaderChange> readers;  // starts with the reader at 0 ms
  std::vector<SystemAction> actions;  // the system lines, in order
  std::vector<AppliedStall> stalls;
  std::vector<plat::Handle> driverPrograms, settingsPrograms;
  std::vector<ProgramLife> lives;
  std::vector<HolderChange> holders;        // starts with the holder at 0 ms
  std::vector<plat::Handle> effectProgram;  // for every effect, the program whose thread made it (0 none)
  // The stored InitedFlag, whenever it changes (-1: no value), starting with its value at 0 ms.
  std::vector<std::pair<std::uint32_t, int>> enabledSetting;
  // The Settings page's "Enable Keyboard " box whenever it changes (1 ticked, 0 clear, -1 no page), starting
  // with its state at 0 ms.
  std::vector<std::pair<std::uint32_t, int>> pageTicked;
  std::vector<std::string> simErrors;  // the simulator's, and the tool's own (a module that did not load)
  std::string trace;                   // in the tool's format, with the reads and box lines
};

// Runs a whole-system script with that scheduler seed; the world ends and the programs' modules are unloaded
// before it returns.
SystemRun RunSystem(const Script& script, std::uint64_t seed);
ReplayResult SystemReplay(const Script& script, std::uint64_t seed);

// Who read each byte, from the run's record: the reader of the program that read it.
Reader ReaderOfProgram(const SystemRun& run, plat::Handle program);

}  // namespace keytrace
