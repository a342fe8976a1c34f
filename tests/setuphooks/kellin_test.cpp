// The installer hooks, loaded from the shared library by name, called in every order on handhelds with and
// without the two programs' windows, the package record key and the Start-menu shortcut.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tests/setuphooks/kellin_loader.h"

namespace {

constexpr const char16_t* kDriverProgram = u"\\Windows\\Tolvek.exe";
constexpr const char16_t* kRecordKey = u"\\SOFTWARE\\Apps\\Arvo Nimbra Keyboard Ver 1. 18";
constexpr const char16_t* kShortcut = u"\\Windows\\Startmen\u00FC\\Arvo Nimbra Keyboard.lnk";
constexpr const char16_t* kSettingsTitle = u"Arvo Nimbra Keyboard";
constexpr const char16_t* kDriverTitle = u"Tolvek";

const KellinExports& Hooks() {
  std::string error;
  const KellinExports& hooks = LoadKellin(&error);
  EXPECT_EQ(error, "");
  return hooks;
}

// ----- Stand-ins for the two programs: a window by title that ends its program on message 2 -----

std::vector<std::u16string> g_destroyed;  // titles, in the order their windows got the destroy message

plat::LResult StandInProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                          plat::LParam lParam) {
  if (message == plat::MSG_DESTROY) {
    g_destroyed.push_back(sim::WindowTitle(window));
    plat::PostQuitMessage(0);
    return 0;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}

// `hangMs`: the program is busy for that long after making its window before it handles any message.
plat::Handle StartStandIn(const std::string& program, const char16_t* className, const char16_t* title,
                          std::uint32_t hangMs = 0) {
  return sim::StartProgram(program, [className, title, hangMs](plat::Instance instance) {
    plat::WindowClass windowClass{};
    windowClass.windowProc = StandInProc;
    windowClass.instance = instance;
    windowClass.className = className;
    plat::RegisterWindowClass(&windowClass);
    plat::CreateWindow(0, className, title, 0, 0, 0, 0, 0, plat::kNoWindow, 0, instance, nullptr);
    if (hangMs != 0) {
      plat::Sleep(hangMs);
    }
    plat::Message message{};
    while (plat::GetMessage(&message) != 0) {
      plat::DispatchMessage(&message);
    }
    return 0;
  });
}

// ----- The hooks in any order -----

enum Hook { kInstallInit, kInstallExit, kUninstallInit, kUninstallExit };
const char* const kHookNames[] = {"Install_Init", "Install_Exit", "Uninstall_Init", "Uninstall_Exit"};

std::int32_t Call(Hook hook, bool withArguments) {
  const KellinExports& hooks = Hooks();
  // The hooks look at none of their arguments: the installer's real ones and nonsense give the same result.
  const plat::Window owner = withArguments ? 0x7070 : plat::kNoWindow;
  const plat::Char* folder = withArguments ? u"\\Program Files\\Nimbra" : nullptr;
  switch (hook) {
    case kInstallInit:
      return hooks.installInit(owner, 1, 0, folder);
    case kInstallExit:
      return hooks.installExit(owner, folder, 1, 2, 3, 4, 5);
    case kUninstallInit:
      return hooks.uninstallInit(owner, folder);
    case kUninstallExit:
      return hooks.uninstallExit(owner);
  }
  return -1;
}

struct Handheld {
  bool settingsRunning, driverRunning, recordKey, shortcut;
};

std::string Describe(const Handheld& h, const std::vector<Hook>& order) {
  std::string text = std::string("settings ") + (h.settingsRunning ? "on" : "off") + ", driver " +
                     (h.driverRunning ? "on" : "off") + ", key " + (h.recordKey ? "yes" : "no") +
                     ", shortcut " + (h.shortcut ? "yes" : "no") + ", order";
  for (Hook hook : order) {
    text += std::string(" ") + kHookNames[hook];
  }
  return text;
}

// What the handheld must look like after a sequence of hooks.
struct Expected {
  bool registered = false;
  bool recordKey;
  bool shortcut;
  bool settingsRunning;
  bool driverRunning;
};

void Apply(Hook hook, Expected* model) {
  switch (hook) {
    case kInstallInit:
      break;
    case kInstallExit:
      model->registered = true;
      model->recordKey = false;
      break;
    case kUninstallInit:
      model->settingsRunning = false;
      model->driverRunning = false;
      model->shortcut = false;
      break;
    case kUninstallExit:
      model->registered = false;
      break;
  }
}

void RunOnHandheld(const Handheld& handheld, const std::vector<Hook>& order, bool withArguments) {
  SCOPED_TRACE(Describe(handheld, order));
  sim::Reset();
  g_destroyed.clear();
  plat::Handle settings = 0;
  plat::Handle driver = 0;
  if (handheld.settingsRunning) {
    settings = StartStandIn("NimbraKB", u"NIMBRAKB_SHEET", kSettingsTitle);
  }
  if (handheld.driverRunning) {
    driver = StartStandIn("Tolvek", u"TOLVEK", kDriverTitle);
  }
  if (handheld.recordKey) {
    sim::RegCreateKeyOnly(plat::RegRoot::LocalMachine, kRecordKey);
  }
  if (handheld.shortcut) {
    sim::AddFile(kShortcut);
  }
  sim::RunFor(10);

  Expected model{false, handheld.recordKey, handheld.shortcut, handheld.settingsRunning,
                 handheld.driverRunning};
  for (Hook hook : order) {
    SCOPED_TRACE(kHookNames[hook]);
    EXPECT_EQ(Call(hook, withArguments), 0);
    sim::RunFor(10);
    Apply(hook, &model);

    std::size_t driverRegistrations = 0;
    for (const sim::AppAtEvent& registration : sim::AppAtEventRegistrations()) {
      ASSERT_EQ(registration.program, kDriverProgram);
      EXPECT_EQ(registration.event, plat::NOTIFY_EVENT_WAKEUP);
      ++driverRegistrations;
    }
    EXPECT_EQ(driverRegistrations != 0, model.registered);
    EXPECT_EQ(sim::RegKeyExists(plat::RegRoot::LocalMachine, kRecordKey), model.recordKey);
    EXPECT_EQ(sim::FileExists(kShortcut), model.shortcut);
    if (settings != 0) {
      EXPECT_EQ(sim::ProgramEnded(settings), !model.settingsRunning);
    }
    if (driver != 0) {
      EXPECT_EQ(sim::ProgramEnded(driver), !model.driverRunning);
    }
  }

  // The settings program is always ended before the driver.
  std::vector<std::u16string> expectedOrder;
  if (handheld.settingsRunning) {
    expectedOrder.push_back(kSettingsTitle);
  }
  if (handheld.driverRunning) {
    expectedOrder.push_back(kDriverTitle);
  }
  const bool removed = std::find(order.begin(), order.end(), kUninstallInit) != order.end();
  EXPECT_EQ(g_destroyed, removed ? expectedOrder : std::vector<std::u16string>{});
  EXPECT_TRUE(sim::Errors().empty());
}

TEST(KellinTest, ExportsTheFourHooksByName) {
  const KellinExports& hooks = Hooks();
  EXPECT_NE(hooks.installInit, nullptr);
  EXPECT_NE(hooks.installExit, nullptr);
  EXPECT_NE(hooks.uninstallInit, nullptr);
  EXPECT_NE(hooks.uninstallExit, nullptr);
}

// Every order of the four hooks on all sixteen handhelds.
TEST(KellinTest, EveryOrderOnEveryHandheld) {
  for (int world = 0; world < 16; ++world) {
    const Handheld handheld{(world & 1) != 0, (world & 2) != 0, (world & 4) != 0, (world & 8) != 0};
    std::vector<Hook> order{kInstallInit, kInstallExit, kUninstallInit, kUninstallExit};
    do {
      RunOnHandheld(handheld, order, world % 3 == 0);
    } while (std::next_permutation(order.begin(), order.end()));
  }
  sim::Shutdown();
}

// The installer's own orders, a removal without an installation, and hooks called again.
TEST(KellinTest, RepeatedAndPartialSequences) {
  const std::vector<std::vector<Hook>> sequences = {
      {kInstallInit, kInstallExit},
      {kUninstallInit, kUninstallExit},
      {kInstallInit, kInstallExit, kInstallInit, kInstallExit},
      {kUninstallInit, kUninstallInit, kUninstallExit, kUninstallExit},
      {kInstallExit, kUninstallExit, kInstallExit},
      {kUninstallExit, kInstallExit, kInstallExit},
  };
  for (const std::vector<Hook>& sequence : sequences) {
    RunOnHandheld({true, true, true, true}, sequence, true);
    RunOnHandheld({false, false, false, false}, sequence, false);
  }
  sim::Shutdown();
}

// A program that does not answer holds the removal a few seconds at most: the driver is still ended and the
// shortcut deleted, and the program that hung gets its destroy message once it answers again.
TEST(KellinTest, UninstallInitDoesNotWaitLongForAProgramThatHangs) {
  struct Case {
    const char* what;
    std::uint32_t settingsHangMs;
    std::uint32_t driverHangMs;
  };
  const Case cases[] = {
      {"settings program hangs", 60000, 0},
      {"driver hangs", 0, 60000},
      {"both hang", 60000, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    g_destroyed.clear();
    const plat::Handle settings =
        StartStandIn("NimbraKB", u"NIMBRAKB_SHEET", kSettingsTitle, c.settingsHangMs);
    const plat::Handle driver = StartStandIn("Tolvek", u"TOLVEK", kDriverTitle, c.driverHangMs);
    sim::AddFile(kShortcut);
    sim::RunFor(10);

    const std::uint32_t calledAt = sim::Now();
    EXPECT_EQ(Hooks().uninstallInit(plat::kNoWindow, nullptr), 0);
    const std::uint32_t took = sim::Now() - calledAt;
    const int hung = (c.settingsHangMs != 0 ? 1 : 0) + (c.driverHangMs != 0 ? 1 : 0);
    EXPECT_GE(took, hung * 3000u) << "a program gets a few seconds to answer";
    EXPECT_LE(took, hung * 10000u);
    EXPECT_FALSE(sim::FileExists(kShortcut));
    if (c.settingsHangMs == 0) {
      sim::RunFor(10);
      EXPECT_TRUE(sim::ProgramEnded(settings));
    }
    if (c.driverHangMs == 0) {
      sim::RunFor(10);
      EXPECT_TRUE(sim::ProgramEnded(driver));
    }

    sim::RunFor(70000);
    EXPECT_TRUE(sim::ProgramEnded(settings));
    EXPECT_TRUE(sim::ProgramEnded(driver));
    EXPECT_EQ(g_destroyed.size(), 2u);
    EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
  }
  sim::Shutdown();
}

// A settings program in its start-up wait: it raises the handover flag, has no window for a second, then
// makes it; it lowers the flag as it ends.
plat::Handle StartSettingsInItsStartUpWait(std::uint32_t waitMs) {
  return sim::StartProgram("NimbraKB", [waitMs](plat::Instance instance) {
    sim::RegSetByte(plat::RegRoot::CurrentUser, u"Software\\ZelqAppFlag", u"ZelqAppInited", 1);
    plat::Sleep(waitMs);
    plat::WindowClass windowClass{};
    windowClass.windowProc = StandInProc;
    windowClass.instance = instance;
    windowClass.className = u"NIMBRAKB_SHEET";
    plat::RegisterWindowClass(&windowClass);
    plat::CreateWindow(0, u"NIMBRAKB_SHEET", kSettingsTitle, 0, 0, 0, 0, 0, plat::kNoWindow, 0, instance,
                       nullptr);
    plat::Message message{};
    while (plat::GetMessage(&message) != 0) {
      plat::DispatchMessage(&message);
    }
    sim::RegSetByte(plat::RegRoot::CurrentUser, u"Software\\ZelqAppFlag", u"ZelqAppInited", 0);
    return 0;
  });
}

// Removal ends every instance of the two programs, known by more than the title, waits a bounded time for
// a settings program still in its start-up wait, and never sends the destroy message to another program's
// window: a folder window named like the settings program, a window titled "Tolvek" of another class.
TEST(KellinTest, RemovalEndsEveryInstanceOfOurProgramsAndNothingElse) {
  struct Case {
    const char* what;
    int settingsInstances;
    std::uint32_t startUpWaitMs;  // 0: none starting
    bool foreignWindowsFirst;     // older than our windows (FindWindow finds the newest first)
    std::uint32_t tookAtLeastMs;
  };
  const Case cases[] = {
      {"one settings program, other windows newer", 1, 0, false, 0},
      {"one settings program, other windows older", 1, 0, true, 0},
      {"two settings instances", 2, 0, false, 0},
      {"settings program in its start-up wait", 0, 1000, false, 900},
      {"one running, one in its start-up wait", 1, 1000, false, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    g_destroyed.clear();
    std::vector<plat::Window> others;
    auto addOthers = [&others] {
      others.push_back(sim::AddForeignWindow(u"CabinetWClass", kSettingsTitle));
      others.push_back(sim::AddForeignWindow(u"Notepad", kDriverTitle));
    };
    if (c.foreignWindowsFirst) {
      addOthers();
    }
    std::vector<plat::Handle> settings;
    for (int i = 0; i < c.settingsInstances; ++i) {
      settings.push_back(StartStandIn("NimbraKB", u"NIMBRAKB_SHEET", kSettingsTitle));
    }
    const plat::Handle driver = StartStandIn("Tolvek", u"TOLVEK", kDriverTitle);
    sim::RunFor(10);
    if (c.startUpWaitMs != 0) {
      settings.push_back(StartSettingsInItsStartUpWait(c.startUpWaitMs));
    }
    if (!c.foreignWindowsFirst) {
      addOthers();
    }
    sim::RunFor(10);

    const std::uint32_t calledAt = sim::Now();
    EXPECT_EQ(Hooks().uninstallInit(plat::kNoWindow, nullptr), 0);
    const std::uint32_t took = sim::Now() - calledAt;
    EXPECT_GE(took, c.tookAtLeastMs);
    EXPECT_LE(took, 2500u) << "a bounded wait";
    sim::RunFor(50);
    for (const plat::Handle program : settings) {
      EXPECT_TRUE(sim::ProgramEnded(program));
    }
    EXPECT_TRUE(sim::ProgramEnded(driver));
    for (const plat::Window other : others) {
      EXPECT_TRUE(sim::WindowExists(other));
      EXPECT_TRUE(sim::ForeignWindowMessages(other).empty()) << "another program's window got a message";
    }
    // Every settings program before the driver.
    ASSERT_EQ(g_destroyed.size(), settings.size() + 1);
    EXPECT_EQ(g_destroyed.back(), kDriverTitle);
    EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
  }
  sim::Shutdown();
}

}  // namespace
