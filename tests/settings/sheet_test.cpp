// The sheet around the embedded reader: OK in each state, hiding and reappearing, the reconfigure message,
// and the destruction of the sheet, which stops the reader's threads before the program ends.
#include <algorithm>

#include "keypath/key_state.h"
#include "portsetup/com_port.h"
#include "settings/nimbra_kb_sheet.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

using SheetTest = SettingsTest;

plat::Handle StartShown() {
  StoreSettings({true, 0, {}, {}});
  const plat::Handle program = StartSettingsProgram();
  EXPECT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  return program;
}

void Enable() {
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
}

std::size_t TypeA() {
  const std::uint32_t typeAt = sim::Now() + 10;
  sim::FeedBytes(kPort, typeAt, {kMakeA});
  sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
  sim::RunFor(100);
  return EffectsOf(sim::EffectKind::Post, typeAt).size();
}

bool Hidden(plat::Window window) {
  return !sim::WindowVisible(window);
}

// The messages the main window got, recorded by a subclass put in front of its own procedure.
std::vector<std::uint32_t> g_mainWindowMessages;
plat::WindowProc g_mainWindowProc = nullptr;

plat::LResult RecordingMainWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                                      plat::LParam lParam) {
  g_mainWindowMessages.push_back(message);
  return plat::CallWindowProc(g_mainWindowProc, window, message, wParam, lParam);
}

void RecordMainWindowMessages() {
  g_mainWindowMessages.clear();
  g_mainWindowProc = plat::SubclassWindow(MainWindow(), RecordingMainWindowProc);
}

bool MainWindowGotClose() {
  return std::find(g_mainWindowMessages.begin(), g_mainWindowMessages.end(), plat::MSG_CLOSE) !=
         g_mainWindowMessages.end();
}

// OK while the embedded reader is stopped ends the program, as does Cancel in any state; either closes the
// program's main window.
TEST_F(SheetTest, OkOrCancelEndTheProgramWhenNothingReads) {
  struct Case {
    const char* what;
    int enableClicks;
    std::uint32_t command;
  };
  const Case cases[] = {
      {"OK, never enabled", 0, plat::ID_OK},
      {"OK, enabled then disabled", 2, plat::ID_OK},
      {"Cancel, never enabled", 0, plat::ID_CANCEL},
      {"Cancel while the reader runs", 1, plat::ID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    const plat::Handle program = StartShown();
    for (int i = 0; i < c.enableClicks; ++i) {
      ClickCheckBox(IDC_ENABLE_KEYBOARD);
      sim::RunFor(100);
    }
    const plat::Handle reader = g_hReaderThread;
    const plat::Handle output = g_hOutputThread;
    RecordMainWindowMessages();
    PressSheetButton(c.command);
    ASSERT_TRUE(sim::RunUntilCondition([&] { return sim::ProgramEnded(program); }, sim::Now() + 1000));
    EXPECT_TRUE(MainWindowGotClose());
    EXPECT_EQ(sim::ProgramExitCode(program), 0);
    EXPECT_TRUE(ReaderStopped(reader, output));
    EXPECT_EQ(ThreadsEndedWithoutTheLock({reader, output}), "");
    EXPECT_EQ(SimErrors(), "");
  }
}

// OK while the reader runs hides the active window, the sheet and the main window, and typing goes on.
TEST_F(SheetTest, OkWhileReadingHidesTheProgramAndKeepsTyping) {
  const plat::Handle program = StartShown();
  Enable();
  const plat::Window sheet = SheetWindow();
  const plat::Window main = MainWindow();
  ASSERT_NE(CommandBar(), plat::kNoWindow);
  RecordMainWindowMessages();

  PressSheetButton(plat::ID_OK);
  sim::RunFor(100);
  EXPECT_FALSE(MainWindowGotClose());
  EXPECT_FALSE(sim::ProgramEnded(program));
  EXPECT_TRUE(sim::WindowExists(sheet));
  EXPECT_TRUE(Hidden(sheet));
  EXPECT_TRUE(Hidden(main));
  EXPECT_EQ(plat::GetDlgItem(sheet, plat::COMMANDBAR_ID), plat::kNoWindow) << "the command bar is gone";
  EXPECT_TRUE(sim::TimerRunning(sheet, CNimbraKBSheet::kReappearTimer));
  EXPECT_TRUE(ReaderRunning());
  EXPECT_EQ(TypeA(), 2u);
  EXPECT_EQ(SimErrors(), "");
}

// While hidden, the sheet comes back only when the foreground window's title is exactly the product name.
TEST_F(SheetTest, ReappearsOnlyForTheExactForegroundTitle) {
  struct Case {
    const char* what;
    const char16_t* foregroundTitle;  // nullptr: no foreground window
    bool reappears;
  };
  const Case cases[] = {
      {"exact title", u"Arvo Nimbra Keyboard", true}, {"trailing blank", u"Arvo Nimbra Keyboard ", false},
      {"other case", u"arvo nimbra keyboard", false}, {"shorter", u"Arvo Nimbra", false},
      {"longer", u"Arvo Nimbra Keyboard 2", false},   {"another program", u"Notes", false},
      {"no foreground window", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartShown();
    Enable();
    const plat::Window sheet = SheetWindow();
    const plat::Window main = MainWindow();
    PressSheetButton(plat::ID_OK);
    sim::RunFor(600);
    ASSERT_TRUE(Hidden(sheet));

    const std::u16string title = c.foregroundTitle == nullptr ? u"" : c.foregroundTitle;
    sim::SetForegroundTitleAt(sim::Now() + 10, c.foregroundTitle == nullptr ? nullptr : &title);
    sim::RunFor(600);
    EXPECT_EQ(sim::WindowVisible(sheet), c.reappears);
    EXPECT_EQ(sim::WindowVisible(main), c.reappears);
    EXPECT_EQ(plat::GetDlgItem(sheet, plat::COMMANDBAR_ID) != plat::kNoWindow, c.reappears);
    EXPECT_EQ(sim::TimerRunning(sheet, CNimbraKBSheet::kReappearTimer), !c.reappears);
    EXPECT_TRUE(ReaderRunning());
    EXPECT_EQ(SimErrors(), "");
  }
}

// Reappear-timer messages that were queued before the sheet came back find it shown: it keeps one command
// bar however many there are.
TEST_F(SheetTest, QueuedReappearTimerMessagesKeepOneCommandBar) {
  StartShown();
  Enable();
  const plat::Window sheet = SheetWindow();
  PressSheetButton(plat::ID_OK);
  sim::RunFor(100);
  const std::u16string title = kProductName;
  sim::SetForegroundTitleAt(sim::Now() + 10, &title);
  for (int i = 0; i < 4; ++i) {
    plat::PostMessage(sheet, plat::MSG_TIMER, CNimbraKBSheet::kReappearTimer, 0);
  }
  sim::RunFor(600);
  ASSERT_TRUE(sim::WindowVisible(sheet));
  std::size_t bars = 0;
  for (const plat::Window child : sim::WindowChildren(sheet)) {
    bars += sim::WindowExists(child) && sim::WindowClass(child) == u"CommandBar" ? 1 : 0;
  }
  EXPECT_EQ(bars, 1u);
  EXPECT_EQ(SimErrors(), "");
}

// Once back, the sheet behaves as before: OK hides it again.
TEST_F(SheetTest, HidesAgainAfterReappearing) {
  StartShown();
  Enable();
  const plat::Window sheet = SheetWindow();
  PressSheetButton(plat::ID_OK);
  sim::RunFor(100);
  const std::u16string title = kProductName;
  sim::SetForegroundTitleAt(sim::Now() + 10, &title);
  sim::RunFor(300);
  ASSERT_TRUE(sim::WindowVisible(sheet));
  sim::SetForegroundTitleAt(sim::Now() + 10, nullptr);
  PressSheetButton(plat::ID_OK);
  sim::RunFor(100);
  EXPECT_TRUE(Hidden(sheet));
  EXPECT_TRUE(sim::TimerRunning(sheet, CNimbraKBSheet::kReappearTimer));
  EXPECT_EQ(TypeA(), 2u);
}

// The destroy message, as the uninstall hook sends it to the window with the product name: the sheet's, or
// the main window's (both carry the name). The output thread ends first, under the lock, then the reader; the
// port is closed and the program ends.
TEST_F(SheetTest, DestructionStopsTheThreadsAndEndsTheProgram) {
  struct Case {
    const char* what;
    bool enabled;
    bool hidden;
    bool toMainWindow;
  };
  const Case cases[] = {
      {"reader stopped", false, false, false},
      {"reader running", true, false, false},
      {"reader running, sheet hidden", true, true, false},
      {"reader running, sent to the main window", true, false, true},
      {"reader running, hidden, sent to the main window", true, true, true},
  };
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      StartWorld(seed, 500);
      const plat::Handle program = StartShown();
      if (c.enabled) {
        Enable();
        sim::FeedBytes(kPort, sim::Now() + 10, {kMakeA});  // a key is held and repeating
        sim::RunFor(600);
      }
      if (c.hidden) {
        PressSheetButton(plat::ID_OK);
        sim::RunFor(100);
      }
      const plat::Handle reader = g_hReaderThread;
      const plat::Handle output = g_hOutputThread;
      const plat::Window sheet = SheetWindow();
      plat::SendMessage(c.toMainWindow ? MainWindow() : sheet, plat::MSG_DESTROY, 0, 0);
      if (!c.toMainWindow) {
        // Handled, while the window itself stays until the program ends: its timer is stopped already.
        EXPECT_FALSE(sim::TimerRunning(sheet, CNimbraKBSheet::kReappearTimer));
      }
      ASSERT_TRUE(sim::RunUntilCondition([&] { return sim::ProgramEnded(program); }, sim::Now() + 1000));
      EXPECT_EQ(sim::ProgramExitCode(program), 0);
      EXPECT_TRUE(ReaderStopped(reader, output));
      EXPECT_EQ(ThreadsEndedWithoutTheLock({reader, output}), "");
      if (c.enabled) {
        // Each ended once: the output thread by itself once it has typed what was owed, or from outside (1);
        // the reader by itself when its port closes under it, or from outside (2).
        std::vector<plat::Handle> ends;
        for (const sim::ThreadEndFromOutside& end : sim::ThreadEndsFromOutside()) {
          if (!end.alreadyEnded) ends.push_back(end.thread);
        }
        EXPECT_LE(ends.size(), 2u);
        std::uint32_t code = 0;
        ASSERT_TRUE(sim::ThreadExitCode(output, &code));
        EXPECT_TRUE(code == 0 || code == 1) << code;
        ASSERT_TRUE(sim::ThreadExitCode(reader, &code));
        EXPECT_TRUE(code == 0 || code == 2) << code;
      }
      EXPECT_EQ(SimErrors(), "");
    }
  }
}

std::vector<std::uint32_t> g_joystickLocks;

std::int32_t RecordJoystickLock(std::uint32_t* value) {
  g_joystickLocks.push_back(*value);
  return 1;
}

TEST_F(SheetTest, ReconfigurePulsesRtsOnTheEmbeddedReadersPort) {
  g_joystickLocks.clear();
  sim::RegisterLibrary(u"OndoUtil48.dll",
                       {{"OndoSetJoyStickLock", reinterpret_cast<plat::LibraryProc>(
                                                    reinterpret_cast<void (*)()>(RecordJoystickLock))}});
  StartShown();
  Enable();
  ASSERT_EQ(g_joystickLocks, std::vector<std::uint32_t>{0});
  const std::size_t before = sim::LineSettingsHistory(kPort).size();
  plat::SendMessage(SheetWindow(), WM_RECONFIGURE, 0, 0);
  sim::RunFor(50);
  const std::vector<sim::LineChange> history = sim::LineSettingsHistory(kPort);
  ASSERT_EQ(history.size(), before + 2);
  EXPECT_EQ(history[before].settings.flags & plat::LINE_RTS_CONTROL_MASK, 0u);
  EXPECT_EQ(history[before + 1].settings.flags & plat::LINE_RTS_CONTROL_MASK, 0x1000u);
  EXPECT_EQ(history[before + 1].settings.flags & 0x7FFF, 0x1093u);
  EXPECT_EQ(g_joystickLocks, (std::vector<std::uint32_t>{0, 0})) << "the joystick is told 0 again";
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_EQ(TypeA(), 2u);
}

// One box at a time, however many reconfigure messages come while it is shown; they are answered 0.
TEST_F(SheetTest, ReconfigureWithoutThePortShowsOneMessageOwnedByTheSheet) {
  StartShown();
  for (int i = 0; i < 20; ++i) {
    plat::PostMessage(SheetWindow(), WM_RECONFIGURE, 0, 0);
  }
  EXPECT_EQ(WaitForMessageBox(sim::Now() + 100), u"Unable to configure the serial port");
  sim::RunFor(100);
  ASSERT_EQ(sim::OpenMessageBoxes().size(), 1u);
  EXPECT_EQ(sim::OpenMessageBoxes().front().owner, SheetWindow());
  EXPECT_EQ(sim::OpenMessageBoxes().front().caption, u"Error");
  EXPECT_EQ(plat::SendMessage(SheetWindow(), WM_RECONFIGURE, 0, 0), 0);
  EXPECT_EQ(sim::OpenMessageBoxes().size(), 1u);
  sim::DismissMessageBox();
  sim::RunFor(50);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty()) << "one box only";
  EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), 1u);
  EXPECT_EQ(SimErrors(), "");
}

// OK while an error box of a failed enable is up: the port has been let go of already, so OK ends the
// program instead of hiding one that reads nothing.
TEST_F(SheetTest, OkWhileAnEnableErrorIsShownEndsTheProgram) {
  const plat::Handle program = StartShown();
  sim::FailSetLineSettings(kPort);
  ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
  ASSERT_EQ(WaitForMessageBox(sim::Now() + 500), u"Unable to configure the serial port");
  const plat::Window sheet = SheetWindow();
  PressSheetButton(plat::ID_OK);
  sim::RunFor(300);
  EXPECT_FALSE(sim::TimerRunning(sheet, CNimbraKBSheet::kReappearTimer)) << "not hidden";
  sim::DismissMessageBox();
  ASSERT_TRUE(sim::RunUntilCondition([&] { return sim::ProgramEnded(program); }, sim::Now() + 1000));
  EXPECT_EQ(sim::ProgramExitCode(program), 0);
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_EQ(SimErrors(), "");
}

}  // namespace
