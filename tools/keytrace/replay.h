// keytrace's core: reads a byte script and replays it through the key path on the simulated handheld, in
// virtual time, returning the trace of every effect. Shared by the tool, the trace tests, the fuzz target and
// the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keytrace {

struct ScriptEvent {
  // From Settings on, only in a whole-system script.
  enum class Kind {
    Send,
    Foreground,
    NoForeground,
    WindowClass,
    WindowTitle,
    CloseClass,
    CloseTitle,
    Stall,
    Settings,
    Port,
    Wake,
    Driver,
    Session,
    Power,
    Reconfigure
  };
  enum class Stalled { Reader, Output, All };
  std::uint32_t atMs = 0;
  Kind kind = Kind::Send;
  std::vector<std::uint8_t> bytes;  // Send: one burst
  std::u16string name;              // the title or class
  Stalled stalled = Stalled::All;   // Stall: which thread is kept from running
  std::uint32_t forMs = 0;          // Stall: for how long
  std::string
      action{};  // Settings, Port, Driver, Session, Power, Reconfigure: what happens ("start", "pull",
                 // ...; for Reconfigure whose window is asked: "driver" or "settings")
};

struct Script {
  // First line "system": the whole system plays, the real driver and settings programs.
  bool system = false;
  bool withDriver = true;      // "driver none": no driver started at 0 ms
  bool storedSettings = true;  // "stored none": a device on which no setting was ever stored
  bool intervalGiven = false;
  bool soundGiven = false;
  std::uint32_t soundOn = 0;
  std::uint32_t repeatInterval = 150;
  std::uint32_t repeatDelay = 250;
  std::vector<ScriptEvent> events;
  std::uint32_t runUntilMs = 0;
};

struct ParseError {
  int line = 0;  // 1-based; 0 when the error is about the script as a whole
  std::string message;
};

// Parses the script text. On a bad line: false, with the line and what is wrong with it.
bool ParseScript(const std::string& text, Script* script, ParseError* error);

struct ReplayResult {
  std::string trace;                   // one effect a line, in the tool's output format
  std::vector<std::string> simErrors;  // problems the simulator found (deadlock, lock misuse, ...)
};

// Runs the script on a fresh simulated handheld: the output and reader threads are started and idle at
// time 0, the script's bytes arrive on "COM1:", and the run stops at the script's end time. A whole-system
// script runs the two programs instead (SystemReplay).
ReplayResult Replay(const Script& script, std::uint64_t seed = 1);

// Hands the simulator, at the event's time, what the world outside the programs does: bytes on "COM1:", the
// window in front, other programs' windows. False for the events that the replay plays itself (stalls, and
// the whole system's program, port, session and power events).
bool ScheduleWorldEvent(const ScriptEvent& event);

}  // namespace keytrace
