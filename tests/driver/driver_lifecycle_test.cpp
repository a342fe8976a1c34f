// The driver as a program on the simulated handheld: start-up and its failures, the single instance, the
// hidden window's commands and messages, and the orderly end.
#include <functional>

#include "driver/driver_window.h"
#include "driver/handover_watch.h"
#include "driver/resource_ids.h"
#include "keypath/key_state.h"
#include "portsetup/com_port.h"
#include "tests/driver/driver_test_support.h"

namespace {

constexpr std::uint8_t kMakeA = 0x1E;
constexpr std::uint8_t kBreakA = 0x9E;

std::vector<sim::Effect> EffectsOf(sim::EffectKind kind) {
  std::vector<sim::Effect> found;
  for (const sim::Effect& effect : sim::Trace()) {
    if (effect.kind == kind) {
      found.push_back(effect);
    }
  }
  return found;
}

std::vector<std::uint32_t> g_lockValues;  // every value the maker's library was given, in order
std::int32_t RecordingSetJoyStickLock(std::uint32_t* value) {
  g_lockValues.push_back(*value);
  return 1;
}

void RegisterMakersLibrary() {
  g_lockValues.clear();
  sim::SetOemInfo(u"Pocket Handheld 3");
  sim::RegisterLibrary(
      u"OndoUtil48.dll",
      {{"OndoSetJoyStickLock",
        reinterpret_cast<plat::LibraryProc>(reinterpret_cast<void (*)()>(RecordingSetJoyStickLock))}});
}

// ----- Start-up failures -----

struct StartFailureCase {
  const char* name;
  std::function<void()> arrange;
  const char16_t* box;  // the one message box the user sees, nullptr for none
};

const StartFailureCase kStartFailures[] = {
    {"keyboard disabled", [] { sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag", 0); },
     nullptr},
    {"another instance running", [] { sim::AddForeignWindow(u"TOLVEK", u"Tolvek"); }, nullptr},
};

class StartFailureTest : public DriverTest, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(StartFailureTest, EndsWithExitCodeZeroShowingOnlyWhatTheUserMustSee) {
  const StartFailureCase& c = GetParam();
  c.arrange();
  const plat::Window other = DriverWindow();

  const plat::Handle driver = StartDriver();
  sim::RunFor(500);

  if (c.box != nullptr) {
    // The box holds the driver until the user dismisses it.
    const std::vector<sim::MessageBoxInfo> open = sim::OpenMessageBoxes();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].text, c.box);
    EXPECT_EQ(open[0].caption, u"Error");
    EXPECT_EQ(open[0].owner, plat::kNoWindow);
    EXPECT_EQ(open[0].flags, plat::MSGBOX_OK);
    EXPECT_FALSE(sim::ProgramEnded(driver));
    EXPECT_FALSE(sim::PortIsOpen(kPort)) << "the port is let go of before the box, not when it is answered";
    ASSERT_TRUE(sim::DismissMessageBox());
    sim::RunFor(100);
  }

  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), c.box != nullptr ? 1u : 0u);
  EXPECT_TRUE(EffectsOf(sim::EffectKind::Post).empty());
  EXPECT_EQ(DriverWindow(), other) << "no window of its own is left behind";
  EXPECT_TRUE(sim::Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, StartFailureTest, ::testing::ValuesIn(kStartFailures),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(DriverTest, DisabledKeyboardNeverTouchesThePort) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag", 0);
  const plat::Handle driver = StartDriver();
  sim::RunFor(100);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_TRUE(sim::LineSettingsHistory(kPort).empty());
  EXPECT_FALSE(sim::RegKeyExists(plat::RegRoot::CurrentUser, kHandoverKey)) << "the watcher never ran";
}

TEST_F(DriverTest, WindowThatCannotBeCreatedEndsItQuietly) {
  sim::FailCreateWindow(1);
  const plat::Handle driver = StartDriver();
  sim::RunFor(100);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  EXPECT_TRUE(sim::Trace().empty());
  EXPECT_TRUE(sim::LineSettingsHistory(kPort).empty()) << "the port is not opened";
}

// ----- Running -----

TEST_F(DriverTest, RunsHiddenAndTypes) {
  RegisterMakersLibrary();
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  const plat::Handle driver = StartDriver();
  sim::FeedBytes(kPort, 100, {kMakeA});
  sim::FeedBytes(kPort, 150, {kBreakA});
  sim::RunFor(400);

  const plat::Window window = DriverWindow();
  ASSERT_NE(window, plat::kNoWindow);
  EXPECT_FALSE(sim::WindowVisible(window));
  EXPECT_EQ(sim::WindowProgram(window), "Tolvek");
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_TRUE(sim::PortIsOpen(kPort));
  EXPECT_EQ(g_lockValues, std::vector<std::uint32_t>{0}) << "the joystick routine runs once at start";
  for (plat::Handle thread : {g_hWatchThread, g_hOutputThread, g_hReaderThread}) {
    EXPECT_NE(thread, 0);
    EXPECT_FALSE(sim::ThreadEnded(thread));
  }
  const std::vector<sim::Effect> posts = EffectsOf(sim::EffectKind::Post);
  ASSERT_EQ(posts.size(), 2u) << "a tap of A is one press and one release message";
  EXPECT_EQ(posts[0].vk, 0x41u);
  EXPECT_EQ(posts[0].ch, u'a');
  EXPECT_TRUE(EffectsOf(sim::EffectKind::MessageBox).empty());
  EXPECT_TRUE(sim::Errors().empty());
}

TEST_F(DriverTest, SecondInstanceLeavesTheFirstRunning) {
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  const plat::Handle first = StartDriver();
  sim::RunFor(100);
  const plat::Window window = DriverWindow();
  const plat::Handle watcher = g_hWatchThread;
  const plat::Handle output = g_hOutputThread;
  const plat::Handle reader = g_hReaderThread;

  // The second instance shares this test process's variables: it must end before it touches any of them
  // beyond the settings and the instance.
  const plat::Handle second = StartDriver();
  sim::RunFor(100);

  ASSERT_TRUE(sim::ProgramEnded(second));
  EXPECT_EQ(sim::ProgramExitCode(second), 0);
  EXPECT_FALSE(sim::ProgramEnded(first));
  EXPECT_EQ(DriverWindow(), window);
  EXPECT_FALSE(sim::WindowVisible(window));
  EXPECT_EQ(g_hWatchThread, watcher);
  EXPECT_EQ(g_hOutputThread, output);
  EXPECT_EQ(g_hReaderThread, reader);
  EXPECT_TRUE(sim::PortIsOpen(kPort));

  sim::FeedBytes(kPort, sim::Now() + 10, {kMakeA, kBreakA});
  sim::FeedBytes(kPort, sim::Now() + 20, {kMakeA});
  sim::RunFor(100);
  EXPECT_FALSE(EffectsOf(sim::EffectKind::Post).empty()) << "the first instance still types";
  EXPECT_TRUE(sim::Errors().empty());
}

// A start finds the running instance by class and title and hides its window; with the keyboard disabled it
// ends before it looks. The running instance is played by a visible window of that class and title.
struct InstanceCase {
  const char* name;
  bool keyboardEnabled;
  bool runningHidden;
};

class RunningInstanceTest : public DriverTest, public ::testing::WithParamInterface<InstanceCase> {};

TEST_P(RunningInstanceTest, StartHidesTheRunningInstanceOnlyWhenEnabled) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"InitedFlag",
                  GetParam().keyboardEnabled ? 1 : 0);
  const plat::Window running = sim::AddForeignWindow(u"TOLVEK", u"Tolvek");
  ASSERT_TRUE(sim::WindowVisible(running));

  const plat::Handle driver = StartDriver();
  sim::RunFor(100);

  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  EXPECT_EQ(sim::WindowVisible(running), !GetParam().runningHidden);
  EXPECT_TRUE(sim::WindowExists(running));
  EXPECT_TRUE(sim::LineSettingsHistory(kPort).empty());
  EXPECT_FALSE(sim::RegKeyExists(plat::RegRoot::CurrentUser, kHandoverKey));
}

INSTANTIATE_TEST_SUITE_P(Settings, RunningInstanceTest,
                         ::testing::Values(InstanceCase{"enabled", true, true},
                                           InstanceCase{"disabled", false, false}),
                         [](const auto& info) { return CaseName(info.param.name); });

// Only a window with both the class and the title is the running instance.
TEST_F(DriverTest, WindowsWithOnlyTheTitleOrOnlyTheClassAreNotTheDriver) {
  sim::AddForeignWindow(u"EDIT", u"Tolvek");
  sim::AddForeignWindow(u"TOLVEK", u"Tolvek settings");
  const plat::Handle driver = StartDriver();
  sim::RunFor(100);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_NE(DriverWindow(), plat::kNoWindow);
  EXPECT_TRUE(sim::PortIsOpen(kPort));
}

// The workers start in the order output, reader, watcher. A key path that cannot be started is tried again by
// the watcher, quietly, and types once threads can be had; without a watcher nothing would ever hand the
// keyboard over or take it back, so the driver tells the user and ends, with the port free.
class WorkerCreationTest : public DriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(WorkerCreationTest, ATakeBackRetriesTheKeyPathAndNoWatcherEndsTheDriverWithABox) {
  const int failing = GetParam();
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  sim::FailCreateThread(failing);
  const plat::Handle driver = StartDriver();
  sim::FeedBytes(kPort, 1000, {kMakeA});
  sim::FeedBytes(kPort, 1050, {kBreakA});
  sim::RunFor(1300);

  if (failing == 2) {
    const std::vector<sim::MessageBoxInfo> open = sim::OpenMessageBoxes();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].text, u"Unable to create the read thread");
    EXPECT_FALSE(sim::PortIsOpen(kPort)) << "let go of before the box";
    ASSERT_TRUE(sim::DismissMessageBox());
    sim::RunFor(50);
    ASSERT_TRUE(sim::ProgramEnded(driver));
    EXPECT_EQ(sim::ProgramExitCode(driver), 0);
    EXPECT_TRUE(EffectsOf(sim::EffectKind::Post).empty());
    EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
    return;
  }
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_TRUE(sim::OpenMessageBoxes().empty()) << "nothing is shown";
  EXPECT_EQ(EffectsOf(sim::EffectKind::Post).size(), 2u) << "the keyboard types";

  plat::SendMessage(DriverWindow(), plat::MSG_DESTROY, 0, 0);
  sim::RunFor(200);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

INSTANTIATE_TEST_SUITE_P(FailingWorkers, WorkerCreationTest, ::testing::Values(0, 1, 2));

// ----- Ending -----

struct EndCase {
  const char* name;
  std::function<void(plat::Window)> end;
};

const EndCase kEndCases[] = {
    {"destroy message sent by another program",
     [](plat::Window window) { plat::SendMessage(window, plat::MSG_DESTROY, 0, 0); }},
    {"OK command", [](plat::Window window) { plat::PostMessage(window, plat::MSG_COMMAND, plat::ID_OK, 0); }},
    {"OK command with a notification code",
     [](plat::Window window) { plat::PostMessage(window, plat::MSG_COMMAND, 0x00050000 | plat::ID_OK, 0); }},
    {"Ctrl+Q with the focus", [](plat::Window window) { sim::PostUserKey(window, 'Q', true); }},
};

class EndTest : public DriverTest, public ::testing::WithParamInterface<EndCase> {};

// Ended while a key repeats: every worker is ended by the main thread holding the lock, never inside its own
// locked section, and nothing is typed afterwards.
TEST_P(EndTest, EndsEveryWorkerAndTheProgramWhileAKeyRepeats) {
  sim::RegCreateKeyOnly(plat::RegRoot::CurrentUser, kHandoverKey);
  const plat::Handle driver = StartDriver();
  sim::FeedBytes(kPort, 100, {kMakeA});
  sim::RunUntil(900);
  ASSERT_GE(EffectsOf(sim::EffectKind::Post).size(), 6u) << "the key is repeating";

  GetParam().end(DriverWindow());
  const std::uint32_t endedAt = sim::Now();
  sim::RunFor(200);

  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  // The watcher first, so that it cannot release or take back the keyboard meanwhile (2); then the key path's
  // stop: the output thread ends by itself once nothing is owed (0) or from outside (1), the reader by itself
  // at its closed port (0) or from outside (2).
  std::uint32_t code = 0;
  for (plat::Handle thread : {g_hWatchThread, g_hOutputThread, g_hReaderThread}) {
    ASSERT_TRUE(sim::ThreadEnded(thread));
  }
  ASSERT_TRUE(sim::ThreadExitCode(g_hWatchThread, &code));
  EXPECT_EQ(code, 2u);
  ASSERT_TRUE(sim::ThreadExitCode(g_hOutputThread, &code));
  EXPECT_TRUE(code == 0u || code == 1u) << code;
  ASSERT_TRUE(sim::ThreadExitCode(g_hReaderThread, &code));
  EXPECT_TRUE(code == 0u || code == 2u) << code;
  std::vector<plat::Handle> endOrder;
  for (const sim::ThreadEndFromOutside& end : sim::ThreadEndsFromOutside()) {
    if (!end.alreadyEnded) endOrder.push_back(end.thread);
  }
  ASSERT_FALSE(endOrder.empty());
  EXPECT_EQ(endOrder.front(), g_hWatchThread);
  EXPECT_EQ(TypingBetween(endedAt + 1, sim::Now() + 1), "");
  EXPECT_EQ(KeyStateProblems(), "");
  EXPECT_EQ(ThreadsEndedWithoutTheLock({g_hWatchThread, g_hOutputThread, g_hReaderThread}), "");
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

INSTANTIATE_TEST_SUITE_P(Ways, EndTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(DriverTest, KeysWithoutControlAndOtherCommandsDoNotEndIt) {
  const plat::Handle driver = StartDriver();
  sim::RunFor(100);
  const plat::Window window = DriverWindow();
  sim::PostUserKey(window, 'Q', false);
  sim::PostUserKey(window, 'W', true);
  plat::PostMessage(window, plat::MSG_COMMAND, plat::ID_CANCEL, 0);
  plat::PostMessage(window, plat::MSG_COMMAND, 40004, 0);
  sim::RunFor(100);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_EQ(DriverWindow(), window);
  EXPECT_TRUE(sim::Errors().empty());
}

// ----- About -----

struct AboutCase {
  const char* name;
  std::function<void(plat::Window)> open;
};

const AboutCase kAboutCases[] = {
    {"Ctrl+A with the focus", [](plat::Window window) { sim::PostUserKey(window, 'A', true); }},
    {"About command", [](plat::Window window) { plat::PostMessage(window, plat::MSG_COMMAND, 40003, 0); }},
};

class AboutTest : public DriverTest, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutTest, ShowsTheAboutDialogUntilOk) {
  const plat::Handle driver = StartDriver();
  sim::RunFor(100);
  const plat::Window window = DriverWindow();
  GetParam().open(window);
  sim::RunFor(100);

  const std::u16string title = u"About Tolvek";
  const plat::Window dialog = sim::FindAnyWindow(nullptr, &title);
  ASSERT_NE(dialog, plat::kNoWindow);
  EXPECT_EQ(sim::WindowProgram(dialog), "Tolvek");
  EXPECT_EQ(sim::ShellDialogFlags(dialog), 13u) << "Done button, full screen, input panel lowered";

  // The keyboard goes on typing while the dialog is up: only the main thread is held by it.
  sim::FeedBytes(kPort, sim::Now() + 10, {kMakeA});
  sim::FeedBytes(kPort, sim::Now() + 20, {kBreakA});
  sim::RunFor(100);
  EXPECT_EQ(EffectsOf(sim::EffectKind::Post).size(), 2u);

  plat::PostMessage(dialog, plat::MSG_COMMAND, plat::ID_OK, 0);
  sim::RunFor(100);
  EXPECT_FALSE(sim::WindowExists(dialog));
  EXPECT_FALSE(sim::ProgramEnded(driver)) << "OK of the dialog ends the dialog, not the driver";
  EXPECT_TRUE(sim::Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutTest, ::testing::ValuesIn(kAboutCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// About while About is shown does nothing: one dialog however often it is asked for, and after its OK the
// next request shows it again.
TEST_F(DriverTest, OneAboutDialogAtATime) {
  StartDriver();
  sim::RunFor(100);
  const std::u16string title = u"About Tolvek";
  auto dialogs = [&title] {
    int count = 0;
    for (plat::Window w = plat::FindWindowAfter(plat::kNoWindow, nullptr, title.c_str());
         w != plat::kNoWindow; w = plat::FindWindowAfter(w, nullptr, title.c_str())) {
      ++count;
    }
    return count;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 5; ++i) {
      plat::PostMessage(DriverWindow(), plat::MSG_COMMAND, IDM_ABOUT, 0);
    }
    sim::RunFor(200);
    ASSERT_EQ(dialogs(), 1);
    plat::PostMessage(sim::FindAnyWindow(nullptr, &title), plat::MSG_COMMAND, plat::ID_OK, 0);
    sim::RunFor(200);
    EXPECT_EQ(dialogs(), 0);
  }
  EXPECT_TRUE(sim::Errors().empty());
}

// The installer's destroy message reaches the driver while its main thread is held in a modal loop, and
// ends it all the same.
struct HeldCase {
  const char* name;
  std::function<void(plat::Window)> hold;
};

const HeldCase kHeldCases[] = {
    {"About dialog up", [](plat::Window window) { plat::PostMessage(window, plat::MSG_COMMAND, 40003, 0); }},
    {"reconfigure failure box up",
     [](plat::Window window) {
       sim::FailSetLineSettings(kPort);
       plat::PostMessage(window, WM_RECONFIGURE, 0, 0);
     }},
};

class HeldMainThreadTest : public DriverTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldMainThreadTest, DestroyMessageEndsTheDriver) {
  const plat::Handle driver = StartDriver();
  sim::RunFor(100);
  GetParam().hold(DriverWindow());
  sim::RunFor(100);
  const std::u16string aboutTitle = u"About Tolvek";
  ASSERT_TRUE(sim::FindAnyWindow(nullptr, &aboutTitle) != plat::kNoWindow ||
              !sim::OpenMessageBoxes().empty());

  plat::SendMessage(DriverWindow(), plat::MSG_DESTROY, 0, 0);
  sim::RunFor(100);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_EQ(ThreadsEndedWithoutTheLock({g_hWatchThread, g_hOutputThread, g_hReaderThread}), "");
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldMainThreadTest, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// ----- Reconfigure -----

TEST_F(DriverTest, ReconfigurePulsesRtsAndTellsTheJoystick) {
  RegisterMakersLibrary();
  StartDriver();
  sim::RunFor(100);
  const std::size_t changesBefore = sim::LineSettingsHistory(kPort).size();
  const plat::LineSettings before = sim::CurrentLineSettings(kPort);

  plat::PostMessage(DriverWindow(), WM_RECONFIGURE, 0, 0);
  sim::RunFor(100);

  const std::vector<sim::LineChange> history = sim::LineSettingsHistory(kPort);
  ASSERT_EQ(history.size(), changesBefore + 2);
  EXPECT_EQ(history[changesBefore].settings.flags, before.flags & ~0x3000u);
  EXPECT_EQ(history[changesBefore + 1].settings.flags, before.flags);
  EXPECT_EQ(sim::CurrentLineSettings(kPort).baudRate, 4800u);
  EXPECT_EQ(g_lockValues, (std::vector<std::uint32_t>{0, 0})) << "the joystick is told 0 again";
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
}

// However many reconfigure messages arrive while its failure box is shown, the user sees that one box; the
// messages are answered 0 meanwhile, and once it is dismissed a new failure shows a box again.
// The box of a start that has waited a minute for a port refusing its set-up is up when reconfigure messages
// come: they stack no box on it, and the driver waits on after it.
TEST_F(DriverTest, NoReconfigureBoxOverTheWaitingStartsBox) {
  sim::FailSetLineSettings(kPort, 1000000);
  const plat::Handle driver = StartDriver();
  ASSERT_TRUE(sim::RunUntilCondition([] { return !sim::OpenMessageBoxes().empty(); }, 62000));
  ASSERT_EQ(sim::OpenMessageBoxes()[0].text, u"Unable to configure the serial port");
  for (int i = 0; i < 3; ++i) {
    plat::PostMessage(DriverWindow(), WM_RECONFIGURE, 0, 0);
  }
  sim::RunFor(100);
  EXPECT_EQ(plat::SendMessage(DriverWindow(), WM_RECONFIGURE, 0, 0), 0);
  EXPECT_EQ(sim::OpenMessageBoxes().size(), 1u);
  ASSERT_TRUE(sim::DismissMessageBox());
  sim::RunFor(1000);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), 1u);
  EXPECT_TRUE(sim::Errors().empty());
}

TEST_F(DriverTest, ReconfigureFailureShowsOneBoxAtATime) {
  StartDriver();
  sim::RunFor(100);
  const plat::Window window = DriverWindow();
  sim::FailSetLineSettings(kPort, 100);
  for (int i = 0; i < 20; ++i) {
    plat::PostMessage(window, WM_RECONFIGURE, 0, 0);
  }
  sim::RunFor(100);
  ASSERT_EQ(sim::OpenMessageBoxes().size(), 1u);
  EXPECT_EQ(sim::OpenMessageBoxes()[0].text, u"Unable to configure the serial port");
  EXPECT_EQ(plat::SendMessage(window, WM_RECONFIGURE, 0, 0), 0);
  sim::RunFor(100);
  EXPECT_EQ(sim::OpenMessageBoxes().size(), 1u);
  EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), 1u);

  ASSERT_TRUE(sim::DismissMessageBox());
  sim::RunFor(100);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty()) << "the messages that came meanwhile show nothing later";
  plat::PostMessage(window, WM_RECONFIGURE, 0, 0);
  sim::RunFor(100);
  EXPECT_EQ(sim::OpenMessageBoxes().size(), 1u);
  ASSERT_TRUE(sim::DismissMessageBox());
  sim::RunFor(50);
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

TEST_F(DriverTest, ReconfigureAnswersZero) {
  StartDriver();
  sim::RunFor(100);
  EXPECT_EQ(plat::SendMessage(DriverWindow(), WM_RECONFIGURE, 0x1234, 0x5678), 0);
}

}  // namespace
