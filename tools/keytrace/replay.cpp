#include "tools/keytrace/replay.h"

#include <cstdlib>

#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "keypath/reader_thread.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tools/keytrace/system_replay.h"

namespace keytrace {
namespace {

const std::u16string kPort = u"COM1:";

std::string Trim(const std::string& s) {
  std::size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) {
    return "";
  }
  std::size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// Splits off the first word of `rest` (separated by blanks); `rest` keeps what follows, trimmed.
std::string NextWord(std::string* rest) {
  std::size_t end = rest->find_first_of(" \t");
  std::string word = rest->substr(0, end);
  *rest = end == std::string::npos ? "" : Trim(rest->substr(end));
  return word;
}

// A decimal number of milliseconds, no sign, at most 4294967295.
bool ParseMs(const std::string& word, std::uint32_t* ms) {
  if (word.empty() || word.size() > 10) {
    return false;
  }
  std::uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) {
    return false;
  }
  *ms = static_cast<std::uint32_t>(value);
  return true;
}

bool ParseHexByte(const std::string& word, std::uint8_t* byte) {
  if (word.empty() || word.size() > 2) {
    return false;
  }
  unsigned value = 0;
  for (char c : word) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  *byte = static_cast<std::uint8_t>(value);
  return true;
}

// Window titles and classes are UTF-8 in the script and UTF-16 on the handheld.
bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
  out->clear();
  for (std::size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    std::uint32_t cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(extra) >= in.size()) {
      return false;  // cut short
    }
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        return false;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += 1 + static_cast<std::size_t>(extra);
  }
  return true;
}

bool Fail(ParseError* error, int line, const std::string& message) {
  error->line = line;
  error->message = message;
  return false;
}

// The whole system's timed lines: the settings program, the port, the driver's starts.
bool ParseSystemCommand(const std::string& command, const std::string& rest, ScriptEvent* event,
                        std::string* problem) {
  struct Choice {
    const char* command;
    ScriptEvent::Kind kind;
    std::vector<std::string> actions;
  };
  static const Choice kChoices[] = {
      {"settings",
       ScriptEvent::Kind::Settings,
       {"start", "ok", "cancel", "close", "kill", "untick", "tick", "focus"}},
      {"port", ScriptEvent::Kind::Port, {"pull", "return"}},
      {"driver", ScriptEvent::Kind::Driver, {"start", "kill"}},
      {"wake", ScriptEvent::Kind::Wake, {""}},
      {"session", ScriptEvent::Kind::Session, {"lock", "unlock", "disconnect", "connect"}},
      {"power", ScriptEvent::Kind::Power, {"sleep", "resume"}},
      {"reconfigure", ScriptEvent::Kind::Reconfigure, {"driver", "settings"}},
  };
  for (const Choice& choice : kChoices) {
    if (command != choice.command) {
      continue;
    }
    event->kind = choice.kind;
    std::string list;
    for (const std::string& action : choice.actions) {
      if (rest == action) {
        event->action = action;
        return true;
      }
      list += (list.empty() ? "'" : ", '") + action + "'";
    }
    *problem = choice.actions.front().empty() ? command + " takes nothing more" : command + " takes " + list;
    return false;
  }
  *problem = "unknown command after the time: '" + command + "'";
  return false;
}

// Parses the part of an "at" line after the time.
bool ParseTimedCommand(std::string rest, std::uint32_t atMs, ScriptEvent* event, std::string* problem) {
  event->atMs = atMs;
  std::string command = NextWord(&rest);
  if (command == "send") {
    event->kind = ScriptEvent::Kind::Send;
    if (rest.empty()) {
      *problem = "send needs at least one byte";
      return false;
    }
    while (!rest.empty()) {
      std::string word = NextWord(&rest);
      std::uint8_t byte = 0;
      if (!ParseHexByte(word, &byte)) {
        *problem = "not a hex byte: '" + word + "'";
        return false;
      }
      event->bytes.push_back(byte);
    }
    return true;
  }
  if (command == "stall") {
    // A busy machine: the thread (or the whole program) is kept from running for that long.
    event->kind = ScriptEvent::Kind::Stall;
    const std::string which = NextWord(&rest);
    if (which == "reader") {
      event->stalled = ScriptEvent::Stalled::Reader;
    } else if (which == "output") {
      event->stalled = ScriptEvent::Stalled::Output;
    } else if (which == "all") {
      event->stalled = ScriptEvent::Stalled::All;
    } else {
      *problem = "stall needs 'reader', 'output' or 'all'";
      return false;
    }
    if (!ParseMs(rest, &event->forMs)) {
      *problem = "stall " + which + " takes a number of milliseconds";
      return false;
    }
    return true;
  }
  if (command == "settings" || command == "port" || command == "driver" || command == "wake" ||
      command == "session" || command == "power" || command == "reconfigure") {
    return ParseSystemCommand(command, rest, event, problem);
  }
  if (command == "foreground") {
    if (rest.empty()) {
      event->kind = ScriptEvent::Kind::NoForeground;
      return true;
    }
    event->kind = ScriptEvent::Kind::Foreground;
  } else if (command == "window" || command == "close") {
    std::string what = NextWord(&rest);
    bool open = command == "window";
    if (what == "class") {
      event->kind = open ? ScriptEvent::Kind::WindowClass : ScriptEvent::Kind::CloseClass;
    } else if (what == "title") {
      event->kind = open ? ScriptEvent::Kind::WindowTitle : ScriptEvent::Kind::CloseTitle;
    } else {
      *problem = command + " needs 'class' or 'title'";
      return false;
    }
    if (rest.empty()) {
      *problem = command + " " + what + " needs a name";
      return false;
    }
  } else {
    *problem = command.empty() ? "at needs a command" : "unknown command after the time: '" + command + "'";
    return false;
  }
  if (!Utf8ToUtf16(rest, &event->name)) {
    *problem = "name is not valid UTF-8";
    return false;
  }
  return true;
}

}  // namespace

bool ParseScript(const std::string& text, Script* script, ParseError* error) {
  *script = Script{};
  bool haveRun = false;
  bool haveLine = false;
  bool lastWasDriverNone = false;
  int lineNumber = 0;
  int runLine = 0;
  std::vector<int> eventLines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;

    std::size_t hash = line.find('#');
    if (hash != std::string::npos) {
      line.erase(hash);
    }
    std::string rest = Trim(line);
    if (rest.empty()) {
      continue;
    }
    if (haveRun) {
      return Fail(error, lineNumber, "nothing may follow the run line");
    }

    std::string command = NextWord(&rest);
    const bool first = !haveLine;
    haveLine = true;
    if (command == "system") {
      if (!first || !rest.empty()) {
        return Fail(error, lineNumber, "'system' must be the first line, alone");
      }
      script->system = true;
      continue;
    }
    if (command == "driver" && rest == "none") {
      if (!script->system || !script->events.empty() || lastWasDriverNone) {
        return Fail(error, lineNumber, "'driver none' belongs right after 'system'");
      }
      script->withDriver = false;
      lastWasDriverNone = true;
      continue;
    }
    if (command == "stored" && rest == "none") {
      if (!script->system || !script->events.empty() || !script->storedSettings) {
        return Fail(error, lineNumber, "'stored none' belongs right after 'system'");
      }
      script->storedSettings = false;
      continue;
    }
    if (command == "sound") {
      if (rest != "on" && rest != "off") {
        return Fail(error, lineNumber, "sound takes 'on' or 'off'");
      }
      script->soundOn = rest == "on" ? 1 : 0;
      script->soundGiven = true;
    } else if (command == "interval" || command == "delay" || command == "run") {
      std::uint32_t ms = 0;
      if (!ParseMs(rest, &ms)) {
        return Fail(error, lineNumber, command + " takes a number of milliseconds");
      }
      if (command == "interval") {
        // The programs store the interval as one byte over 100 ms.
        if (script->system && (ms < 100 || ms > 355)) {
          return Fail(error, lineNumber, "in a system script the interval is 100 to 355 ms");
        }
        script->repeatInterval = ms;
        script->intervalGiven = true;
      }
      if (command == "delay") {
        if (script->system) {
          return Fail(error, lineNumber,
                      "the programs' typematic delay is fixed: no delay line in a system script");
        }
        script->repeatDelay = ms;
      }
      if (command == "run") {
        script->runUntilMs = ms;
        haveRun = true;
        runLine = lineNumber;
      }
    } else if (command == "at") {
      std::uint32_t ms = 0;
      if (!ParseMs(NextWord(&rest), &ms)) {
        return Fail(error, lineNumber, "at takes a number of milliseconds");
      }
      ScriptEvent event;
      std::string problem;
      if (!ParseTimedCommand(rest, ms, &event, &problem)) {
        return Fail(error, lineNumber, problem);
      }
      const bool systemLine =
          event.kind == ScriptEvent::Kind::Settings || event.kind == ScriptEvent::Kind::Port ||
          event.kind == ScriptEvent::Kind::Wake || event.kind == ScriptEvent::Kind::Driver ||
          event.kind == ScriptEvent::Kind::Session || event.kind == ScriptEvent::Kind::Power ||
          event.kind == ScriptEvent::Kind::Reconfigure;
      if (systemLine && !script->system) {
        return Fail(error, lineNumber, "this line needs a whole-system script (first line 'system')");
      }
      script->events.push_back(event);
      eventLines.push_back(lineNumber);
    } else {
      return Fail(error, lineNumber, "unknown command '" + command + "'");
    }
  }
  if (!haveRun) {
    return Fail(error, lineNumber, "the script must end with a run line");
  }
  for (std::size_t i = 0; i < script->events.size(); ++i) {
    if (script->events[i].atMs > script->runUntilMs) {
      return Fail(error, eventLines[i],
                  "comes after the end of the run (run " + std::to_string(script->runUntilMs) + " on line " +
                      std::to_string(runLine) + ")");
    }
  }
  return true;
}

bool ScheduleWorldEvent(const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::Send:
      sim::FeedBytes(kPort, event.atMs, event.bytes);
      return true;
    case ScriptEvent::Kind::Foreground:
      sim::SetForegroundTitleAt(event.atMs, &event.name);
      return true;
    case ScriptEvent::Kind::NoForeground:
      sim::SetForegroundTitleAt(event.atMs, nullptr);
      return true;
    case ScriptEvent::Kind::WindowClass:
      sim::AddForeignWindowAt(event.atMs, event.name, u"");
      return true;
    case ScriptEvent::Kind::WindowTitle:
      sim::AddForeignWindowAt(event.atMs, u"", event.name);
      return true;
    case ScriptEvent::Kind::CloseClass:
      sim::CloseWindowsAt(event.atMs, &event.name, nullptr);
      return true;
    case ScriptEvent::Kind::CloseTitle:
      sim::CloseWindowsAt(event.atMs, nullptr, &event.name);
      return true;
    default:
      return false;
  }
}

ReplayResult Replay(const Script& script, std::uint64_t seed) {
  if (script.system) {
    return SystemReplay(script, seed);
  }
  sim::Options options;
  options.seed = seed;
  sim::Reset(options);
  ResetKeyState();
  InitKeyState();

  sim::AddSerialPort(kPort);
  g_bSoundOn = script.soundOn;
  g_nRepeatInterval = script.repeatInterval;
  g_nRepeatDelay = script.repeatDelay;
  g_hComPort = plat::OpenSerialPort(kPort.c_str());
  // Reads return at once with what has arrived, as the driver sets the port up.
  plat::CommTimeouts timeouts{0xFFFFFFFFu, 0, 0, 0, 0};
  plat::SetCommTimeouts(g_hComPort, &timeouts);
  // Started before any byte is given to the port: the start drops what arrived while nobody read.
  StartKeyPath();

  // The stalls once the threads exist; the program events only in a whole-system script.
  for (const ScriptEvent& event : script.events) {
    ScheduleWorldEvent(event);
  }

  for (const ScriptEvent& event : script.events) {
    if (event.kind != ScriptEvent::Kind::Stall) {
      continue;
    }
    if (event.stalled != ScriptEvent::Stalled::Reader) {
      sim::StarveThread(g_hOutputThread, event.atMs, event.forMs);
    }
    if (event.stalled != ScriptEvent::Stalled::Output) {
      sim::StarveThread(g_hReaderThread, event.atMs, event.forMs);
    }
  }
  sim::RunUntil(script.runUntilMs);

  ReplayResult result;
  result.trace = sim::FormatTrace(sim::Trace());
  result.simErrors = sim::Errors();

  // Stop the key path the way its programs do: holding the lock, so neither thread is ended inside it.
  plat::EnterLock(&g_csKeyState);
  plat::TerminateThread(g_hOutputThread, 0);
  plat::TerminateThread(g_hReaderThread, 0);
  plat::LeaveLock(&g_csKeyState);
  plat::Handle port = g_hComPort;
  g_hComPort = plat::kInvalidHandle;
  plat::CloseHandle(port);
  for (const std::string& e : sim::Errors()) {
    bool known = false;
    for (const std::string& k : result.simErrors) {
      known = known || k == e;
    }
    if (!known) {
      result.simErrors.push_back(e);
    }
  }
  return result;
}

}  // namespace keytrace
