#include "tools/keytrace/system_replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "driver/resource_script.h"
#include "portsetup/com_port.h"
#include "portsetup/registry_keys.h"
#include "portsetup/window_names.h"
#include "settings/resource_ids.h"
#include "settings/resource_script.h"
#include "tools/keytrace/program_loader.h"

namespace keytrace {
namespace {

const std::u16string kPort = u"COM1:";

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The world as the replay plays it.
class SystemStage {
 public:
  SystemStage(const Script& script, SystemRun* run) : script_(script), run_(run) {}

  void Play() {
    if (script_.withDriver) {
      StartDriver();
    }
    run_->readers.push_back({sim::Now(), Current()});
    run_->holders.push_back({sim::Now(), sim::SerialPortHolder(kPort)});
    run_->enabledSetting.emplace_back(sim::Now(), StoredEnabled());
    run_->pageTicked.emplace_back(sim::Now(), PageTicked());
    std::vector<const ScriptEvent*> timed;
    for (const ScriptEvent& event : script_.events) {
      if (Dynamic(event)) {
        timed.push_back(&event);
      }
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const ScriptEvent* a, const ScriptEvent* b) { return a->atMs < b->atMs; });
    for (const ScriptEvent* event : timed) {
      RunWatching(event->atMs);
      Apply(*event);
    }
    RunWatching(script_.runUntilMs);
  }

  static bool Dynamic(const ScriptEvent& event) {
    return event.kind == ScriptEvent::Kind::Stall || event.kind == ScriptEvent::Kind::Settings ||
           event.kind == ScriptEvent::Kind::Port || event.kind == ScriptEvent::Kind::Wake ||
           event.kind == ScriptEvent::Kind::Driver || event.kind == ScriptEvent::Kind::Session ||
           event.kind == ScriptEvent::Kind::Power || event.kind == ScriptEvent::Kind::Reconfigure;
  }

 private:
  Reader Current() const {
    const std::string holder = sim::SerialPortHolder(kPort);
    const bool driver = holder == "Tolvek";
    if (!driver && holder != "NimbraKB") {
      return Reader::Nobody;
    }
    for (plat::Handle program : driver ? run_->driverPrograms : run_->settingsPrograms) {
      if (ProgramReads(program)) {
        return driver ? Reader::Driver : Reader::Settings;
      }
    }
    return Reader::Nobody;
  }

  // The program whose reader runs now, 0 when nobody reads.
  plat::Handle ReadingProgram() const {
    const Reader reader = Current();
    if (reader == Reader::Nobody) {
      return 0;
    }
    for (plat::Handle program : reader == Reader::Driver ? run_->driverPrograms : run_->settingsPrograms) {
      if (ProgramReads(program)) {
        return program;
      }
    }
    return 0;
  }

  static int StoredEnabled() {
    const sim::RegValue value = sim::RegGetValue(plat::RegRoot::CurrentUser, REGKEY_SETTINGS, REGVAL_ENABLED);
    return value.exists && value.data.size() == 1 ? value.data[0] : -1;
  }

  // The Settings page's "Enable Keyboard " box as the user sees it: 1 ticked, 0 clear, -1 no page.
  static int PageTicked() {
    const plat::Window sheet = Sheet();
    if (sheet == plat::kNoWindow) {
      return -1;
    }
    // Looked at from outside the programs, between two steps of the scheduler: through the simulator alone.
    for (const plat::Window page : sim::WindowChildren(sheet)) {
      const sim::ControlInfo box = sim::DialogItem(page, IDC_ENABLE_KEYBOARD);
      if (box.exists) {
        return box.checked == plat::CHECK_SET ? 1 : 0;
      }
    }
    return -1;
  }

  std::size_t LiveCount() const {
    std::size_t live = 0;
    for (const ProgramLife& life : run_->lives) {
      live += sim::ProgramEnded(life.program) ? 0 : 1;
    }
    return live;
  }

  // Runs to `ms`, noting every change of who reads, who holds the port and which programs run, as it
  // happens.
  void RunWatching(std::uint32_t ms) {
    for (;;) {
      const Reader lastReader = run_->readers.back().reader;
      const std::string lastHolder = run_->holders.back().holder;
      const std::size_t live = LiveCount();
      const int enabled = run_->enabledSetting.back().second;
      const int ticked = run_->pageTicked.back().second;
      const bool changed = sim::RunUntilCondition(
          [this, lastReader, &lastHolder, live, enabled, ticked] {
            return Current() != lastReader || sim::SerialPortHolder(kPort) != lastHolder ||
                   LiveCount() != live || StoredEnabled() != enabled || PageTicked() != ticked;
          },
          ms);
      NoteChanges();
      if (!changed) {
        break;
      }
    }
  }

  void NoteChanges() {
    if (Current() != run_->readers.back().reader) {
      run_->readers.push_back({sim::Now(), Current()});
    }
    if (sim::SerialPortHolder(kPort) != run_->holders.back().holder) {
      run_->holders.push_back({sim::Now(), sim::SerialPortHolder(kPort)});
    }
    if (StoredEnabled() != run_->enabledSetting.back().second) {
      run_->enabledSetting.emplace_back(sim::Now(), StoredEnabled());
    }
    if (PageTicked() != run_->pageTicked.back().second) {
      run_->pageTicked.emplace_back(sim::Now(), PageTicked());
    }
    for (ProgramLife& life : run_->lives) {
      if (life.endMs == 0xFFFFFFFFu && sim::ProgramEnded(life.program)) {
        life.endMs = sim::Now();
      }
    }
  }

  void StartDriver() { Start(ProgramKind::Driver, &run_->driverPrograms); }

  bool Start(ProgramKind kind, std::vector<plat::Handle>* programs) {
    std::string problem;
    const plat::Handle program = StartProgramModule(kind, &problem);
    if (program == 0) {
      run_->simErrors.push_back("keytrace: " + problem);
      return false;
    }
    programs->push_back(program);
    run_->lives.push_back(
        {program, kind == ProgramKind::Driver ? Reader::Driver : Reader::Settings, sim::Now(), 0xFFFFFFFFu});
    return true;
  }

  static plat::Handle Newest(const std::vector<plat::Handle>& programs) {
    for (auto it = programs.rbegin(); it != programs.rend(); ++it) {
      if (!sim::ProgramEnded(*it)) {
        return *it;
      }
    }
    return 0;
  }

  static plat::Window Sheet() {
    const std::u16string className = u"PropertySheet";
    const std::u16string title = u"Arvo Nimbra Keyboard";
    return sim::FindAnyWindow(&className, &title);
  }

  // A click on "Enable Keyboard ", as the user makes it: only on a Settings page that is shown, and only
  // when it changes the box the way the line says.
  static bool Click(bool tick) {
    const plat::Window sheet = Sheet();
    if (sheet == plat::kNoWindow || !sim::WindowVisible(sheet)) {
      return false;
    }
    const plat::Window page = plat::PropertySheetGetPage(sheet, 0);
    const sim::ControlInfo box = sim::DialogItem(page, IDC_ENABLE_KEYBOARD);
    if (!box.exists || !box.enabled || !box.visible || (box.checked == plat::CHECK_SET) == tick) {
      return false;
    }
    // An automatic check box toggles itself, then tells its page; the click does not wait for the page.
    plat::CheckDlgButton(page, IDC_ENABLE_KEYBOARD, tick ? plat::CHECK_SET : plat::CHECK_CLEAR);
    plat::PostMessage(page, plat::MSG_COMMAND, static_cast<plat::WParam>(IDC_ENABLE_KEYBOARD),
                      static_cast<plat::LParam>(plat::GetDlgItem(page, IDC_ENABLE_KEYBOARD)));
    return true;
  }

  // The line reset that other parts of the system ask for by message: to the driver's hidden window or to the
  // settings program's sheet, found as they find them.
  static bool Reconfigure(bool driver) {
    const std::u16string className = DRIVER_WINDOW_CLASS;
    const std::u16string title = DRIVER_WINDOW_TITLE;
    const plat::Window window = driver ? sim::FindAnyWindow(&className, &title) : Sheet();
    return window != plat::kNoWindow && plat::PostMessage(window, WM_RECONFIGURE, 0, 0);
  }

  bool ApplySettings(const std::string& action) {
    if (action == "start") {
      return Start(ProgramKind::Settings, &run_->settingsPrograms);
    }
    if (action == "kill") {
      const plat::Handle program = Newest(run_->settingsPrograms);
      if (program == 0) {
        return false;
      }
      sim::KillProgram(program);
      return true;
    }
    if (action == "tick" || action == "untick") {
      return Click(action == "tick");
    }
    const plat::Window sheet = Sheet();
    if (sheet == plat::kNoWindow) {
      return false;
    }
    if (action == "focus") {
      sim::SetForegroundWindow(sheet);
      return true;
    }
    if (action == "close") {
      plat::PostMessage(sheet, plat::MSG_CLOSE, 0, 0);
      return true;
    }
    plat::PostMessage(sheet, plat::MSG_COMMAND, action == "ok" ? plat::ID_OK : plat::ID_CANCEL, 0);
    return true;
  }

  bool ApplyStall(const ScriptEvent& event) {
    AppliedStall stall{event.atMs, event.forMs, event.stalled, Reader::Nobody, {}};
    if (event.stalled == ScriptEvent::Stalled::All) {
      for (const auto* programs : {&run_->driverPrograms, &run_->settingsPrograms}) {
        for (plat::Handle program : *programs) {
          for (plat::Handle thread : sim::ProgramThreads(program)) {
            stall.threads.push_back(thread);
          }
        }
      }
    } else {
      const plat::Handle program = ReadingProgram();
      plat::Handle reader = 0;
      plat::Handle output = 0;
      if (program == 0 || !ProgramKeyPathThreads(program, &reader, &output)) {
        return false;
      }
      stall.of = Current();
      stall.threads.push_back(event.stalled == ScriptEvent::Stalled::Reader ? reader : output);
    }
    for (plat::Handle thread : stall.threads) {
      sim::StarveThread(thread, event.atMs, event.forMs);
    }
    run_->stalls.push_back(stall);
    return !stall.threads.empty();
  }

  void Apply(const ScriptEvent& event) {
    bool done = true;
    switch (event.kind) {
      case ScriptEvent::Kind::Stall:
        done = ApplyStall(event);
        break;
      case ScriptEvent::Kind::Settings:
        done = ApplySettings(event.action);
        break;
      case ScriptEvent::Kind::Port:
        if (event.action == "pull") {
          sim::PullSerialPort(kPort);
        } else {
          sim::PutBackSerialPort(kPort);
        }
        break;
      case ScriptEvent::Kind::Wake:
        StartDriver();
        break;
      case ScriptEvent::Kind::Session:
        sim::SessionEventAt(event.atMs, event.action == "lock"         ? plat::SESSION_LOCK
                                        : event.action == "unlock"     ? plat::SESSION_UNLOCK
                                        : event.action == "disconnect" ? plat::SESSION_CONSOLE_DISCONNECT
                                                                       : plat::SESSION_CONSOLE_CONNECT);
        break;
      case ScriptEvent::Kind::Reconfigure:
        done = Reconfigure(event.action == "driver");
        break;
      case ScriptEvent::Kind::Power:
        sim::PowerEventAt(event.atMs,
                          event.action == "sleep" ? plat::POWER_SUSPEND : plat::POWER_RESUME_AUTOMATIC);
        break;
      case ScriptEvent::Kind::Driver:
        if (event.action == "start") {
          StartDriver();
        } else {
          const plat::Handle program = Newest(run_->driverPrograms);
          done = program != 0;
          if (done) {
            sim::KillProgram(program);
          }
        }
        break;
      default:
        break;
    }
    run_->actions.push_back({event.atMs, event.kind, event.action, done});
    NoteChanges();
  }

  const Script& script_;
  SystemRun* run_;
};

// The trace in the tool's format: the effects, with a box line for every message box and a reads line at
// the end of the millisecond in which who reads changed.
std::string FormatSystemTrace(const SystemRun& run) {
  std::string out;
  std::size_t next = 1;  // the first entry is where the run began
  auto flushReaders = [&run, &next, &out](std::uint32_t beforeMs) {
    while (next < run.readers.size() && run.readers[next].atMs < beforeMs) {
      out += std::to_string(run.readers[next].atMs) + " reads " + ReaderName(run.readers[next].reader) + "\n";
      ++next;
    }
  };
  for (const sim::Effect& effect : run.effects) {
    flushReaders(effect.atMs);
    if (effect.kind == sim::EffectKind::MessageBox) {
      out += std::to_string(effect.atMs) + " box \"" + Utf8(effect.text) + "\"\n";
    } else {
      out += sim::FormatTrace({effect});
    }
  }
  flushReaders(0xFFFFFFFFu);
  return out;
}

}  // namespace

const char* ReaderName(Reader reader) {
  switch (reader) {
    case Reader::Driver:
      return "driver";
    case Reader::Settings:
      return "settings";
    case Reader::Nobody:
      break;
  }
  return "nobody";
}

Reader ReaderOfProgram(const SystemRun& run, plat::Handle program) {
  for (plat::Handle p : run.driverPrograms) {
    if (p == program) {
      return Reader::Driver;
    }
  }
  for (plat::Handle p : run.settingsPrograms) {
    if (p == program) {
      return Reader::Settings;
    }
  }
  return Reader::Nobody;
}

SystemRun RunSystem(const Script& script, std::uint64_t seed) {
  SystemRun run;
  sim::Options options;
  options.seed = seed;
  sim::Reset(options);
  sim::RegisterResourceScript("Tolvek", kTolvekResourceScript);
  sim::RegisterResourceScript("NimbraKB", kNimbraKBResourceScript);
  sim::AddSerialPort(kPort);
  sim::SetAutoDismissMessageBoxes(true);
  // A script that plays the desktop's sessions or sleep plays a desktop: the driver shows its icon, whose tip
  // the trace follows.
  for (const ScriptEvent& event : script.events) {
    if (event.kind == ScriptEvent::Kind::Session || event.kind == ScriptEvent::Kind::Power) {
      sim::SetNotificationArea(true);
    }
  }
  if (script.storedSettings) {
    sim::RegSetByte(plat::RegRoot::CurrentUser, REGKEY_SETTINGS, REGVAL_ENABLED, 1);
  }
  if (script.soundGiven && script.storedSettings) {
    sim::RegSetByte(plat::RegRoot::CurrentUser, REGKEY_SETTINGS, REGVAL_SOUND, script.soundOn != 0 ? 1 : 0);
  }
  if (script.intervalGiven && script.storedSettings) {
    sim::RegSetByte(plat::RegRoot::CurrentUser, REGKEY_SETTINGS, REGVAL_REPEAT,
                    static_cast<std::uint8_t>(script.repeatInterval - 100));
  }
  for (const ScriptEvent& event : script.events) {
    ScheduleWorldEvent(event);
  }

  SystemStage stage(script, &run);
  stage.Play();

  run.effects = sim::Trace();
  run.arrivals = sim::ArrivalHistory(kPort);
  run.reads = sim::ReadHistory(kPort);
  for (const sim::Effect& effect : run.effects) {
    run.effectProgram.push_back(effect.program);
  }
  for (const std::string& error : sim::Errors()) {
    run.simErrors.push_back(error);
  }
  run.trace = FormatSystemTrace(run);
  // The world ends before the programs' code goes away: its threads unwind through that code.
  sim::Shutdown();
  UnloadProgramModules();
  return run;
}

ReplayResult SystemReplay(const Script& script, std::uint64_t seed) {
  SystemRun run = RunSystem(script, seed);
  return ReplayResult{run.trace, run.simErrors};
}

}  // namespace keytrace
