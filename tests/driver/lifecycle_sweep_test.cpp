// The handover's lifecycle under random sequences of what users and the system do: settings programs started,
// ended, killed and started twice, the keyboard box cleared and ticked, wake-up starts of the driver, a
// watcher kept from running, the port pulled out and put back, the driver removed, all while the user types.
// After every quiet second the keyboard is read by exactly the program that should read it: the settings
// program while it has the keyboard enabled, else the driver, and nobody only while the port is gone or the
// user left it free; no key stays held; InitedFlag holds what the last click stored.
#include <random>
#include <string>

#include "driver/handover_watch.h"
#include "keypath/key_state.h"
#include "portsetup/registry_keys.h"
#include "tests/driver/driver_test_support.h"
#include "tests/support/seed_range.h"

namespace {

constexpr std::uint64_t kSeeds = 100;
constexpr std::uint32_t kActions = 24;
constexpr std::uint32_t kQuietMs = 1000;

enum class Action {
  StartSettings,
  EndSettings,
  KillSettings,
  ClearBox,
  TickBox,
  SecondSettings,
  WakeUpStart,
  SlowWatcher,
  PullPort,
  PutBackPort,
  Removal,
  kCount
};

// What the test knows of the world it plays.
struct Model {
  plat::Handle driver = 0;
  std::uint32_t starvedUntil = 0;
  plat::Handle settings = 0;
  bool settingsWantsKeyboard = false;  // its page has the keyboard enabled
  bool settingsPortStale = false;      // it held the port when it was pulled: it reads no more
  bool pulled = false;
  std::uint8_t enabled = 1;  // InitedFlag as the last click stored it
};

bool Alive(plat::Handle program) {
  return program != 0 && !sim::ProgramEnded(program);
}

std::string ExpectedReader(const Model& m) {
  if (m.pulled) {
    return "";
  }
  if (Alive(m.settings)) {
    return m.settingsWantsKeyboard && !m.settingsPortStale && !PlayedSettingsOpenFailed() ? "NimbraKB" : "";
  }
  return m.enabled != 0 && Alive(m.driver) ? "Tolvek" : "";
}

void FeedTyping(std::mt19937_64& rng, std::uint32_t fromMs, std::uint32_t toMs) {
  static constexpr std::uint8_t kLetters[] = {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x10, 0x11, 0x12, 0x39};
  for (std::uint32_t t = fromMs + static_cast<std::uint32_t>(rng() % 200); t + 100 < toMs;
       t += 60 + static_cast<std::uint32_t>(rng() % 400)) {
    const std::uint8_t key = kLetters[rng() % std::size(kLetters)];
    sim::FeedBytes(kPort, t, {key});
    sim::FeedBytes(kPort, t + 30 + static_cast<std::uint32_t>(rng() % 60),
                   {static_cast<std::uint8_t>(key | 0x80)});
  }
}

std::string ActionName(Action action) {
  static const char* const kNames[] = {"start settings", "end settings",    "kill settings", "clear box",
                                       "tick box",       "second settings", "wake-up start", "slow watcher",
                                       "pull port",      "put back port",   "removal"};
  return kNames[static_cast<int>(action)];
}

// Carries out one action, if it makes sense in the world as it is; the name of what was done, or "".
std::string Act(Action action, Model& m, std::mt19937_64& rng) {
  switch (action) {
    case Action::StartSettings:
      if (Alive(m.settings)) {
        return "";
      }
      m.settingsWantsKeyboard = m.enabled != 0;
      m.settingsPortStale = false;
      m.settings = StartPlayedSettings(m.settingsWantsKeyboard ? 1000 : kNeverOpens, /*types=*/true);
      break;
    case Action::EndSettings:
    case Action::KillSettings:
      if (!Alive(m.settings)) {
        return "";
      }
      if (action == Action::EndSettings) {
        EndPlayedSettings();
      } else {
        sim::KillProgram(m.settings);
      }
      break;
    case Action::ClearBox:
    case Action::TickBox:
      if (!Alive(m.settings) || PlayedSettingsBusy()) {  // a click while the page works is not this sweep's
        return "";
      }
      m.settingsWantsKeyboard = action == Action::TickBox;
      if (action == Action::TickBox && !m.settingsPortStale) {
        m.enabled = 1;
      } else if (action == Action::ClearBox) {
        m.enabled = 0;
        m.settingsPortStale = false;
      } else {
        return "";  // a stale port stays the program's own business
      }
      TellPlayedSettings(action == Action::TickBox ? PlayedCommand::TickBox : PlayedCommand::ClearBox);
      break;
    case Action::SecondSettings:
      if (!Alive(m.settings)) {
        return "";
      }
      // Played by a program of its own, which finds the life object held and ends.
      sim::StartProgram("NimbraKB", [](plat::Instance) {
        const plat::Handle life = plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, 0);
        sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, kHandoverFlag, 1);
        plat::Sleep(100);
        return life == 0 ? 0 : 1;
      });
      break;
    case Action::WakeUpStart:
      if (!Alive(m.driver)) {
        ResetDriverProcessState();
        m.driver = StartDriver();
      } else if (DriverWindow() != plat::kNoWindow) {
        // A second instance, played: here it would share the first one's process-wide variables (its
        // start-up takes the key-state lock afresh), which two real processes never do. What it does to the
        // first is what counts: with the keyboard enabled it finds the window, hides it and asks it to take
        // the keyboard back (the real second start is tested on its own).
        if (m.enabled != 0) {
          plat::ShowWindow(DriverWindow(), plat::SHOW_HIDE);
          plat::PostMessage(DriverWindow(), WM_TAKE_KEYBOARD_BACK, 0, 0);
        }
      } else {
        return "";
      }
      break;
    case Action::SlowWatcher:
      if (!Alive(m.driver) || g_hWatchThread == 0) {
        return "";
      }
      {
        const std::uint32_t forMs = 200 + static_cast<std::uint32_t>(rng() % 1400);
        sim::StarveThread(g_hWatchThread, sim::Now(), forMs);
        m.starvedUntil = sim::Now() + forMs;  // quiet only begins after it
      }
      break;
    case Action::PullPort:
      if (m.pulled) {
        return "";
      }
      m.pulled = true;
      if (sim::SerialPortHolder(kPort) == "NimbraKB") {
        m.settingsPortStale = true;
      }
      sim::PullSerialPort(kPort);
      break;
    case Action::PutBackPort:
      if (!m.pulled) {
        return "";
      }
      m.pulled = false;
      sim::PutBackSerialPort(kPort);
      break;
    case Action::Removal:
      if (!Alive(m.driver)) {
        return "";
      }
      // The removal hook's destroy message to the driver, and the settings program's orderly end.
      plat::SendMessage(DriverWindow(), plat::MSG_DESTROY, 0, 0);
      if (Alive(m.settings)) {
        EndPlayedSettings();
      }
      break;
    case Action::kCount:
      return "";
  }
  return ActionName(action);
}

std::string QuietProblems(const Model& m) {
  std::string problems;
  const std::string reader = sim::SerialPortHolder(kPort);
  const std::string expected = ExpectedReader(m);
  if (reader != expected) {
    problems += "read by '" + reader + "', expected '" + expected + "'; ";
  }
  if (!KeysLeftDown().empty()) {
    problems += "keys left held: " + KeysLeftDown() + "; ";
  }
  if (sim::OpenMessageBoxes().size() > 1) {
    problems += "two boxes at once; ";
  }
  const sim::RegValue stored = sim::RegGetValue(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag");
  if (stored.exists && stored.data != std::vector<std::uint8_t>{m.enabled}) {
    problems += "InitedFlag changed without a click; ";
  }
  if (!sim::LockHeld(&g_csKeyState) && !KeyStateProblems().empty()) {
    problems += KeyStateProblems();
  }
  for (const std::string& error : sim::Errors()) {
    problems += error + "; ";
  }
  return problems;
}

TEST(LifecycleSweep, ExactlyTheRightProgramReadsTheKeyboardAfterEveryQuietSecond) {
  for (std::uint64_t seed : SeedRange(1, kSeeds)) {
    std::mt19937_64 rng(seed);
    StartWorld(seed, 200);
    sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag", 1);
    Model m;
    m.driver = StartDriver();
    std::string story;
    for (std::uint32_t step = 0; step < kActions; ++step) {
      const auto action = static_cast<Action>(rng() % static_cast<std::uint64_t>(Action::kCount));
      const std::string done = Act(action, m, rng);
      if (!done.empty()) {
        story += std::to_string(sim::Now()) + " " + done + "; ";
      }
      // Mostly a quiet second or more, sometimes the next action at once.
      const std::uint32_t gap = rng() % 4 == 0 ? 20 + static_cast<std::uint32_t>(rng() % 300)
                                               : kQuietMs + static_cast<std::uint32_t>(rng() % 3000);
      const std::uint32_t until = sim::Now() + gap;
      FeedTyping(rng, sim::Now(), until);
      sim::RunUntil(until);
      if (gap >= kQuietMs && sim::Now() >= m.starvedUntil + kQuietMs &&
          !(Alive(m.settings) && PlayedSettingsBusy())) {
        const std::string problems = QuietProblems(m);
        ASSERT_EQ(problems, "") << "seed " << seed << " at " << sim::Now() << " after: " << story;
      }
    }
  }
  sim::Shutdown();
}

}  // namespace
