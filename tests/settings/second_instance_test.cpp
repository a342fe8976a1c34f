// The settings program started while it runs: the running one comes to the front, and the new start ends
// without taking the keyboard from it. Windows of another program with the same title are not ours.
#include "settings/second_instance.h"

#include <algorithm>

#include "keypath/key_state.h"
#include "portsetup/registry_keys.h"
#include "settings/nimbra_kb_sheet.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

using SecondInstanceTest = SettingsTest;

std::size_t CommandBars(plat::Window sheet) {
  std::size_t bars = 0;
  for (const plat::Window child : sim::WindowChildren(sheet)) {
    bars += sim::WindowExists(child) && sim::WindowClass(child) == u"CommandBar" ? 1 : 0;
  }
  return bars;
}

// The real program runs (shown, or hidden while it types); a second start, which runs the same check as the
// program's start, brings it forward. A folder window with the product name, newer than the program's
// windows, is left alone; another program's window is in front, so nothing but the second start brings the
// program back. The program may still be busy with the OK that hides it when the second start comes, for
// longer than the second start waits for its answer (hiding a window can take seconds on a desktop): it comes
// back once it has hidden itself.
TEST_F(SecondInstanceTest, SecondStartBringsTheRunningProgramForward) {
  struct Case {
    const char* what;
    bool enable;
    bool hide;
    std::uint32_t busyMs;  // from the OK on, the program's window thread is kept from running this long
  };
  const Case cases[] = {
      {"shown, keyboard off", false, false, 0},
      {"shown, reading", true, false, 0},
      {"hidden, reading", true, true, 0},
      {"still hiding, reading", true, true, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StoreSettings({true, 0, {}, {}});
    const plat::Handle program = StartSettingsProgram();
    ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
    if (c.enable) {
      ClickCheckBox(IDC_ENABLE_KEYBOARD);
      ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
    }
    const std::uint32_t busyUntil = sim::Now() + c.busyMs;
    if (c.hide) {
      PressSheetButton(plat::ID_OK);
      if (c.busyMs != 0) {
        sim::StarveThread(sim::ProgramThreads(program).front(), sim::Now(), c.busyMs);
      } else {
        sim::RunFor(100);
        ASSERT_FALSE(SheetShown());
      }
    }
    const plat::Window sheet = SheetWindow();
    const plat::Window folder = sim::AddForeignWindow(u"CabinetWClass", kProductName);
    sim::SetForegroundWindow(sim::AddForeignWindow(u"Shell_TrayWnd", u""));

    const plat::Handle second =
        sim::StartProgram(kProgram, [](plat::Instance) { return BringRunningInstanceForward() ? 7 : 0; });
    ASSERT_TRUE(sim::RunUntilCondition([second] { return sim::ProgramEnded(second); }, sim::Now() + 3000));
    EXPECT_EQ(sim::ProgramExitCode(second), 7) << "it found the running program";
    sim::RunUntil(std::max(sim::Now(), busyUntil) + 50);
    EXPECT_TRUE(SheetShown());
    EXPECT_TRUE(sim::WindowVisible(MainWindow()));
    EXPECT_EQ(plat::GetForegroundWindow(), sheet);
    EXPECT_FALSE(sim::TimerRunning(sheet, CNimbraKBSheet::kReappearTimer));
    EXPECT_EQ(CommandBars(sheet), 1u);
    EXPECT_TRUE(sim::ForeignWindowMessages(folder).empty());
    EXPECT_TRUE(sim::WindowExists(folder));
    EXPECT_EQ(ReaderRunning(), c.enable);
    EXPECT_EQ(SimErrors(), "");
  }
}

// A first instance played by the test: it runs with its window, or is still in its start-up wait (it holds
// the life object and has raised the flag but has no window yet). The real program's start meanwhile brings
// it forward, waiting a bounded time for its window, and ends touching neither the flag, the settings nor
// the port; should the first one end without a window, the start takes over as the only one.
std::vector<std::uint32_t> g_firstGot;

plat::LResult FirstInstanceProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
  if (message == WM_SHOW_SETTINGS) {
    g_firstGot.push_back(message);
    return 1;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}

struct PlayedFirst {
  bool inStartUpWait;                       // holds the life object and has raised the flag
  std::optional<std::uint32_t> windowAtMs;  // none: it never gets one
  std::uint32_t endsAtMs;                   // 0: it goes on
};

void StartPlayedFirst(const PlayedFirst& first, plat::Window* window) {
  sim::StartProgram(kProgram, [first, window](plat::Instance instance) {
    const plat::Handle life = first.inStartUpWait ? plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, 0) : 0;
    sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, u"ZelqAppInited", first.inStartUpWait ? 1 : 0);
    if (first.endsAtMs != 0) {
      plat::Sleep(first.endsAtMs);
      plat::ReleaseLifeObject(life);
      return 0;
    }
    if (!first.windowAtMs.has_value()) {
      plat::Sleep(60000);
      return 0;
    }
    plat::Sleep(*first.windowAtMs);
    plat::WindowClass windowClass{};
    windowClass.windowProc = FirstInstanceProc;
    windowClass.instance = instance;
    windowClass.className = u"FIRST";
    plat::RegisterWindowClass(&windowClass);
    *window =
        plat::CreateWindow(0, u"FIRST", kProductName, 0, 0, 0, 0, 0, plat::kNoWindow, 0, instance, nullptr);
    plat::Message message{};
    while (plat::GetMessage(&message) != 0) {
      plat::DispatchMessage(&message);
    }
    return 0;
  });
}

TEST_F(SecondInstanceTest, StartWhileAFirstInstanceRunsOrStartsBringsItForwardWithoutTouchingTheKeyboard) {
  struct Case {
    const char* what;
    PlayedFirst first;
    bool secondEnds;
    std::uint32_t endsBeforeMs;  // the second starts at 100 ms
  };
  const Case cases[] = {
      {"it runs with its window", {false, 0, 0}, true, 200},
      {"its window comes after its one-second wait", {true, 1100, 0}, true, 1400},
      {"it never gets a window", {true, std::nullopt, 0}, true, 2700},
      {"it ends in its wait", {true, std::nullopt, 800}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    g_firstGot.clear();
    StoreSettings({true, 1, {}, {}});
    plat::Window firstWindow = plat::kNoWindow;
    StartPlayedFirst(c.first, &firstWindow);
    sim::RunFor(100);

    const plat::Handle second = StartSettingsProgram();
    if (!c.secondEnds) {
      ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 4000));
      EXPECT_TRUE(sim::LifeObjectHeldByName(LIFE_SETTINGS_PROGRAM));
      EXPECT_EQ(SimErrors(), "");
      continue;
    }
    ASSERT_TRUE(sim::RunUntilCondition([second] { return sim::ProgramEnded(second); }, 5000));
    EXPECT_LT(sim::Now(), c.endsBeforeMs);
    const bool hasWindow = c.first.windowAtMs.has_value();
    EXPECT_EQ(g_firstGot,
              hasWindow ? std::vector<std::uint32_t>{WM_SHOW_SETTINGS} : std::vector<std::uint32_t>{});
    if (hasWindow) {
      EXPECT_EQ(plat::GetForegroundWindow(), firstWindow);
    }
    EXPECT_EQ(StoredByte(kHandoverKey, u"ZelqAppInited"),
              std::optional<std::uint8_t>(c.first.inStartUpWait ? 1 : 0));
    EXPECT_EQ(SheetWindow(), plat::kNoWindow);
    EXPECT_EQ(MainWindow(), plat::kNoWindow);
    sim::RunFor(3000);
    EXPECT_FALSE(sim::PortIsOpen(kPort));
    EXPECT_TRUE(sim::LineSettingsHistory(kPort).empty());
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));
    EXPECT_TRUE(EffectsOf(sim::EffectKind::HardwareKeyboard).empty());
    EXPECT_EQ(SimErrors(), "");
  }
}

}  // namespace
