// The driver on a desktop: its icon in the notification area and the icon's menu, locked and switched
// sessions and sleep as reasons that hold the keyboard, and windows of programs run as administrator. What
// the watcher does with the reasons is the handover's part; here only what the window's thread does.
#include <functional>
#include <string>

#include "driver/desktop_hold.h"
#include "driver/handover_watch.h"
#include "driver/keyboard_state_icon.h"
#include "keypath/key_state.h"
#include "tests/driver/driver_test_support.h"
#include "tests/support/desktop_events.h"

namespace {

using namespace desktop_events;

std::vector<sim::Effect> EffectsOf(sim::EffectKind kind) {
  std::vector<sim::Effect> found;
  for (const sim::Effect& effect : sim::Trace()) {
    if (effect.kind == kind) {
      found.push_back(effect);
    }
  }
  return found;
}

constexpr std::uint32_t kBackWithinMs = 2000;

// The characters posted and the keys injected ('*' each) between two virtual times.
std::string Typed(std::uint32_t fromMs, std::uint32_t toMs) {
  std::string typed;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.atMs >= fromMs && e.atMs < toMs &&
        (e.kind == sim::EffectKind::Key || (e.kind == sim::EffectKind::Post && e.flags == 0x80))) {
      typed += e.kind == sim::EffectKind::Post ? static_cast<char>(e.ch) : '*';
    }
  }
  return typed;
}

std::uint64_t WatcherWakes() {
  return sim::EventSetCount(g_hWatchWake);
}

// A desktop: a notification area, and "COM1:" standing for the desktop's COM3.
class DesktopTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    sim::SetNotificationArea(true);
    sim::SetSerialPortUserName(kPort, u"COM3");
  }

  // Starts the driver and lets it settle with the keyboard read.
  plat::Handle StartReading() {
    const plat::Handle driver = StartDriver();
    sim::RunFor(200);
    EXPECT_TRUE(DriverReads());
    return driver;
  }

  // Opens the icon's menu; the items' texts in order ("-" for a separator). Empty when no menu opened.
  static std::vector<std::u16string> OpenIconMenu() {
    EXPECT_TRUE(sim::RightClickNotifyIcon());
    sim::RunFor(50);
    sim::PopupMenuInfo menu;
    std::vector<std::u16string> texts;
    if (!sim::PopupMenuOpen(&menu)) {
      return texts;
    }
    EXPECT_EQ(menu.owner, DriverWindow());
    for (const auto& [command, text] : menu.items) {
      texts.push_back(command == 0 ? u"-" : text);
    }
    return texts;
  }

  // Chooses the item with that text in the open menu.
  static void Choose(const std::u16string& text) {
    sim::PopupMenuInfo menu;
    ASSERT_TRUE(sim::PopupMenuOpen(&menu));
    for (const auto& [command, itemText] : menu.items) {
      if (itemText == text && command != 0) {
        ASSERT_TRUE(sim::ChoosePopupMenuItem(command));
        sim::RunFor(50);
        return;
      }
    }
    FAIL() << "no menu item " << std::string(text.begin(), text.end());
  }
};

// ----- The icon -----

TEST_F(DriverTest, HandheldKeepsItsHiddenWindowOnly) {
  StartDriver();
  sim::RunFor(200);
  ASSERT_TRUE(DriverReads());
  EXPECT_TRUE(sim::NotifyIcons().empty());
  EXPECT_TRUE(EffectsOf(sim::EffectKind::IconTip).empty());
  // The desktop's events are asked for all the same: the handheld simply sends none.
  EXPECT_EQ(sim::DesktopEventWatchers(), std::vector<plat::Window>{DriverWindow()});
}

TEST_F(DesktopTest, IconSaysTheKeyboardIsReadAndTheTraceShowsIt) {
  StartReading();
  const std::vector<sim::NotifyIconState> icons = sim::NotifyIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].window, DriverWindow());
  EXPECT_NE(icons[0].icon, 0);
  EXPECT_EQ(icons[0].tip, u"Nimbra keyboard: reading COM3");
  EXPECT_EQ(sim::FormatTrace(EffectsOf(sim::EffectKind::IconTip)),
            std::to_string(EffectsOf(sim::EffectKind::IconTip).front().atMs) +
                " icon \"Nimbra keyboard: reading COM3\"\n")
      << "one tip at the start, no passing state before it";
}

TEST_F(DesktopTest, StartWhileTheSettingsProgramRunsSaysSo) {
  const plat::Handle life = TakeLifeByTest();
  StartDriver();
  sim::RunFor(200);
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: handed to the settings program");
  HandBackByTest(life);
}

struct TipCase {
  KeyboardState state;
  const char16_t* tip;
};

const TipCase kTips[] = {
    {KeyboardState::HandedToSettings, u"Nimbra keyboard: handed to the settings program"},
    {KeyboardState::WaitingForPort, u"Nimbra keyboard: waiting for COM3"},
    {KeyboardState::SwitchedOff, u"Nimbra keyboard: switched off in the settings"},
    {KeyboardState::Paused, u"Nimbra keyboard: paused"},
    {KeyboardState::ScreenLocked, u"Nimbra keyboard: screen locked"},
    {KeyboardState::Asleep, u"Nimbra keyboard: stopped for sleep"},
    {KeyboardState::Away, u"Nimbra keyboard: left to the user at the console"},
    {KeyboardState::Reading, u"Nimbra keyboard: reading COM3"},
};

// A report from another thread (the watcher's) is in the tip within 100 ms, and only a change is shown.
TEST_F(DesktopTest, EveryReportedStateReachesTheTipWithin100Ms) {
  StartReading();
  for (const TipCase& c : kTips) {
    const std::uint32_t reportedAt = sim::Now();
    sim::StartThread([state = c.state] { ReportKeyboardState(state); }, "watcher");
    EXPECT_TRUE(sim::RunUntilCondition([&c] { return sim::NotifyIconTip() == c.tip; }, reportedAt + 100))
        << std::string(c.tip, c.tip + std::char_traits<char16_t>::length(c.tip));
    sim::RunFor(100);
  }
  EXPECT_EQ(EffectsOf(sim::EffectKind::IconTip).size(), 1u + std::size(kTips));

  const std::size_t tipsBefore = EffectsOf(sim::EffectKind::IconTip).size();
  sim::StartThread([] { ReportKeyboardState(KeyboardState::Reading); }, "watcher");
  sim::RunFor(100);
  EXPECT_EQ(EffectsOf(sim::EffectKind::IconTip).size(), tipsBefore) << "the same state again changes nothing";
}

TEST_F(DesktopTest, HandheldPortNameIsShownWithoutItsColon) {
  sim::SetSerialPortUserName(kPort, u"COM1");  // as the handheld names it
  StartReading();
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: reading COM1");
}

TEST_F(DesktopTest, IconComesBackWhenTheShellRestarts) {
  StartReading();
  sim::StartThread([] { ReportKeyboardState(KeyboardState::WaitingForPort); }, "watcher");
  sim::RunFor(100);

  sim::RestartShell();
  EXPECT_TRUE(sim::NotifyIcons().empty());
  sim::RunFor(100);
  ASSERT_EQ(sim::NotifyIcons().size(), 1u);
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: waiting for COM3") << "with the state of now";

  sim::RestartShell();
  sim::RunFor(100);
  EXPECT_EQ(sim::NotifyIcons().size(), 1u);
}

TEST_F(DesktopTest, PortGoneForAMinuteIsToldInABalloon) {
  StartReading();
  sim::StartThread([] { TellWaitingForPortMinute(); }, "watcher");
  sim::RunFor(100);
  const std::vector<sim::NotifyIconBalloon> balloons = sim::NotifyIconBalloons();
  ASSERT_EQ(balloons.size(), 1u);
  EXPECT_EQ(balloons[0].title, u"Nimbra keyboard");
  EXPECT_EQ(balloons[0].text,
            u"COM3 has been gone for a minute. The keyboard types again as soon as it is back.");
}

// ----- The icon's clicks and menu -----

TEST_F(DesktopTest, LeftClickAndTheMenusSettingsStartTheSettingsProgram) {
  sim::AddFile(u"\\Windows\\NimbraKB.exe");
  StartReading();
  ASSERT_TRUE(sim::ClickNotifyIcon());
  sim::RunFor(50);
  EXPECT_FALSE(sim::PopupMenuOpen()) << "a left click opens no menu";
  ASSERT_FALSE(OpenIconMenu().empty());
  Choose(u"Settings");

  const std::vector<sim::Effect> starts = EffectsOf(sim::EffectKind::ShellExecute);
  ASSERT_EQ(starts.size(), 2u);
  for (const sim::Effect& start : starts) {
    EXPECT_EQ(start.text, u"\\Windows\\NimbraKB.exe");
    EXPECT_EQ(start.caption, u"open");
    EXPECT_EQ(start.vk, static_cast<std::uint32_t>(plat::SHOW_NORMAL));
    EXPECT_EQ(start.flags, 1u) << "started";
  }
  EXPECT_EQ(g_nDesktopHolds.load(), 0u);
}

TEST_F(DesktopTest, PauseAndResumeSetAndClearTheirReasonAndWakeTheWatcherEachTime) {
  StartReading();
  const std::vector<std::u16string> paused = {u"Settings", u"Pause keyboard", u"-", u"Exit"};
  EXPECT_EQ(OpenIconMenu(), paused);
  std::uint64_t wakes = WatcherWakes();
  Choose(u"Pause keyboard");
  EXPECT_EQ(g_nDesktopHolds.load(), HOLD_PAUSED_BY_USER);
  EXPECT_EQ(WatcherWakes(), ++wakes);

  const std::vector<std::u16string> resume = {u"Settings", u"Resume keyboard", u"-", u"Exit"};
  EXPECT_EQ(OpenIconMenu(), resume);
  Choose(u"Resume keyboard");
  EXPECT_EQ(g_nDesktopHolds.load(), 0u);
  EXPECT_EQ(WatcherWakes(), ++wakes);

  // Closing the menu without a choice changes nothing.
  ASSERT_FALSE(OpenIconMenu().empty());
  ASSERT_TRUE(sim::ChoosePopupMenuItem(0));
  sim::RunFor(50);
  EXPECT_EQ(g_nDesktopHolds.load(), 0u);
  EXPECT_EQ(WatcherWakes(), wakes);
}

// The pause is the user's for this run only: a new start of the driver types.
TEST_F(DesktopTest, PauseIsNotStored) {
  const plat::Handle driver = StartReading();
  ASSERT_FALSE(OpenIconMenu().empty());
  Choose(u"Pause keyboard");
  ASSERT_FALSE(OpenIconMenu().empty());
  Choose(u"Exit");
  sim::RunFor(200);
  ASSERT_TRUE(sim::ProgramEnded(driver));

  ResetDriverProcessState();
  StartReading();
  EXPECT_EQ(g_nDesktopHolds.load(), 0u);
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: reading COM3");
}

TEST_F(DesktopTest, ExitEndsTheDriverAsItsOkCommandDoesAndTakesTheIconAway) {
  const plat::Handle driver = StartReading();
  ASSERT_FALSE(OpenIconMenu().empty());
  Choose(u"Exit");
  sim::RunFor(200);
  ASSERT_TRUE(sim::ProgramEnded(driver));
  EXPECT_EQ(sim::ProgramExitCode(driver), 0);
  EXPECT_TRUE(sim::NotifyIcons().empty());
  EXPECT_TRUE(sim::DesktopEventWatchers().empty());
  EXPECT_EQ(DriverWindow(), plat::kNoWindow);
  EXPECT_TRUE(sim::Errors().empty());
}

// ----- Sessions and power -----

struct HoldCase {
  const char* name;
  std::vector<DesktopEvent> events;
  std::uint32_t holds;  // the reasons set after the events
  std::uint64_t wakes;  // the watcher woken once per change of the set
};

constexpr DesktopEvent kPowerStatus{false, 0x0A};  // the battery's state changed

const HoldCase kHolds[] = {
    {"screen locked", {kLock}, HOLD_SCREEN_LOCKED, 1},
    {"locked and unlocked", {kLock, kUnlock}, 0, 2},
    {"user switched away", {kLock, kConsoleOff}, HOLD_SCREEN_LOCKED | HOLD_CONSOLE_AWAY, 2},
    {"user switched back", {kLock, kConsoleOff, kConsoleOn, kUnlock}, 0, 4},
    {"back at the console but still locked", {kLock, kConsoleOff, kConsoleOn}, HOLD_SCREEN_LOCKED, 3},
    {"taken over from another machine", {kConsoleOff, kRemoteOn}, HOLD_CONSOLE_AWAY, 1},
    {"remote client left", {kRemoteOn, kRemoteOff}, HOLD_CONSOLE_AWAY, 1},
    {"asleep", {kSleep}, HOLD_ASLEEP, 1},
    {"woken automatically", {kSleep, kWake}, 0, 2},
    {"woken by the user after the automatic wake", {kSleep, kWake, kWakeByUser}, 0, 2},
    {"woken by the user only", {kSleep, kWakeByUser}, 0, 2},
    {"woken into a locked screen", {kLock, kSleep, kWake}, HOLD_SCREEN_LOCKED, 3},
    {"events that hold nothing", {kLogon, kPowerStatus, kUnlock, kWake}, 0, 0},
};

class HoldTest : public DesktopTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTest, SetAndClearTheirReasonsAndWakeTheWatcherPerChange) {
  const HoldCase& c = GetParam();
  const plat::Handle driver = StartReading();
  const std::uint64_t wakesBefore = WatcherWakes();
  std::uint32_t at = sim::Now() + 10;
  for (const DesktopEvent& e : c.events) {
    Send(e, at);
    at += 10;
  }
  sim::RunUntil(at + 50);
  EXPECT_EQ(g_nDesktopHolds.load(), c.holds);
  EXPECT_EQ(WatcherWakes() - wakesBefore, c.wakes);
  EXPECT_FALSE(sim::ProgramEnded(driver));
  EXPECT_TRUE(sim::Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, HoldTest, ::testing::ValuesIn(kHolds),
                         [](const auto& info) { return CaseName(info.param.name); });

// A pause of the user's and a locked screen are separate reasons: the unlock leaves the pause.
TEST_F(DesktopTest, UnlockLeavesTheUsersPause) {
  StartReading();
  ASSERT_FALSE(OpenIconMenu().empty());
  Choose(u"Pause keyboard");
  sim::SessionEventAt(sim::Now() + 10, plat::SESSION_LOCK);
  sim::SessionEventAt(sim::Now() + 20, plat::SESSION_UNLOCK);
  sim::RunFor(100);
  EXPECT_EQ(g_nDesktopHolds.load(), HOLD_PAUSED_BY_USER);
}

struct StartHeldCase {
  const char* name;
  bool atConsole;
  bool locked;
  std::uint32_t holds;
  const char16_t* tip;
  std::vector<DesktopEvent> ends;  // the last of them lets the keyboard type
};

const StartHeldCase kStartsHeld[] = {
    {"away from the console",
     false,
     false,
     HOLD_CONSOLE_AWAY,
     u"Nimbra keyboard: left to the user at the console",
     {kConsoleOn}},
    {"at a locked screen", true, true, HOLD_SCREEN_LOCKED, u"Nimbra keyboard: screen locked", {kUnlock}},
    {"away from the console at a locked screen",
     false,
     true,
     HOLD_CONSOLE_AWAY | HOLD_SCREEN_LOCKED,
     u"Nimbra keyboard: left to the user at the console",
     {kConsoleOn, kUnlock}},
};

class StartHeldTest : public DesktopTest, public ::testing::WithParamInterface<StartHeldCase> {};

// A driver started where the desktop already holds the keyboard (an installer starting it in a session that
// is locked or away) never opens the port and types nothing, says why in its tip, and reads within 2 s of the
// event that ends the last hold.
TEST_P(StartHeldTest, LeavesThePortAloneUntilTheHoldEnds) {
  const StartHeldCase& c = GetParam();
  sim::SetSessionAtConsole(c.atConsole);
  sim::SetSessionLocked(c.locked);
  StartDriver();
  sim::RunFor(50);
  EXPECT_EQ(g_driverStart, DriverStart::Held);
  EXPECT_EQ(g_nDesktopHolds.load(), c.holds);
  EXPECT_EQ(sim::NotifyIconTip(), c.tip);
  EXPECT_EQ(EffectsOf(sim::EffectKind::IconTip).size(), 1u) << "its first tip says why, no passing state";
  sim::FeedBytes(kPort, sim::Now() + 10, {0x1E, 0x9E});
  sim::RunFor(3000);
  EXPECT_TRUE(sim::LineSettingsHistory(kPort).empty()) << "the port never opened";
  EXPECT_EQ(Typed(0, sim::Now()), "");

  for (std::size_t i = 0; i < c.ends.size(); ++i) {
    Send(c.ends[i], sim::Now() + 1);
    if (i + 1 < c.ends.size()) {
      sim::RunFor(kBackWithinMs + 500);
      EXPECT_FALSE(DriverReads()) << "a hold is left";
    }
  }
  const std::uint32_t endAt = sim::Now();
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, endAt + kBackWithinMs));
  sim::RunFor(100);
  EXPECT_EQ(g_nDesktopHolds.load(), 0u);
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: reading COM3");
  sim::FeedBytes(kPort, sim::Now() + 10, {0x10, 0x90});
  sim::RunFor(300);
  EXPECT_EQ(Typed(endAt, sim::Now()), "q") << "only what was pressed after the hold";
  EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
}

INSTANTIATE_TEST_SUITE_P(Rows, StartHeldTest, ::testing::ValuesIn(kStartsHeld),
                         [](const auto& info) { return CaseName(info.param.name); });

// ----- Windows the keys cannot reach -----

// Another program with one visible window of that title, which comes to the front as it is made.
plat::Window StartOtherProgram(const std::string& name, const std::u16string& title) {
  sim::StartProgram(name, [title](plat::Instance instance) {
    plat::WindowClass windowClass{};
    windowClass.windowProc = plat::DefWindowProc;
    windowClass.instance = instance;
    windowClass.className = u"OTHER";
    plat::RegisterWindowClass(&windowClass);
    plat::CreateWindow(0, u"OTHER", title.c_str(), plat::STYLE_VISIBLE, 0, 0, 100, 100, plat::kNoWindow, 0,
                       instance, nullptr);
    plat::Message message{};
    while (plat::GetMessage(&message) > 0) {
      plat::DispatchMessage(&message);
    }
    return 0;
  });
  sim::RunFor(10);
  const std::u16string className = u"OTHER";
  return sim::FindAnyWindow(&className, &title);
}

std::vector<std::u16string> BalloonTexts() {
  std::vector<std::u16string> texts;
  for (const sim::NotifyIconBalloon& balloon : sim::NotifyIconBalloons()) {
    texts.push_back(balloon.text);
  }
  return texts;
}

struct LevelCase {
  const char* name;
  std::uint32_t level;
  bool told;
};

const LevelCase kLevels[] = {
    {"low", plat::INTEGRITY_LOW, false},
    {"medium like the driver", plat::INTEGRITY_MEDIUM, false},
    {"run as administrator", plat::INTEGRITY_HIGH, true},
    {"system", plat::INTEGRITY_SYSTEM, true},
    {"level refused to a plain program", plat::INTEGRITY_REFUSED, true},
};

class LevelTest : public DesktopTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelTest, OnlyAWindowAboveTheDriverIsTold) {
  StartReading();
  const plat::Window other = StartOtherProgram("regedit", u"Registry Editor");
  sim::SetWindowIntegrity(other, GetParam().level);
  sim::SetForegroundWindow(plat::kNoWindow);
  sim::SetForegroundWindow(other);
  sim::RunFor(100);
  const std::vector<std::u16string> told = {u"Keys cannot reach regedit while it runs as administrator."};
  EXPECT_EQ(BalloonTexts(), GetParam().told ? told : std::vector<std::u16string>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, LevelTest, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(DesktopTest, EachUnreachableWindowIsToldOnceAndNeverPerKey) {
  StartReading();
  const plat::Window editor = StartOtherProgram("regedit", u"Registry Editor");
  const plat::Window console = StartOtherProgram("cmd", u"Administrator: Command Prompt");
  const plat::Window notepad = StartOtherProgram("notepad", u"Untitled - Notepad");
  sim::SetWindowIntegrity(editor, plat::INTEGRITY_HIGH);
  sim::SetWindowIntegrity(console, plat::INTEGRITY_HIGH);

  for (int round = 0; round < 3; ++round) {
    for (const plat::Window window : {editor, notepad, console, notepad}) {
      sim::SetForegroundWindow(window);
      sim::RunFor(20);
    }
  }
  sim::SetForegroundWindow(editor);
  // Keys typed at the window in front: the keys go on as ever (the system drops them), nobody is told again.
  constexpr std::uint8_t kMakeA = 0x1E;
  constexpr std::uint8_t kBreakA = 0x9E;
  for (int i = 0; i < 20; ++i) {
    sim::FeedBytes(kPort, sim::Now() + 10 + 20 * i, {kMakeA, kBreakA});
  }
  sim::RunFor(600);

  const std::vector<std::u16string> told = {
      u"Keys cannot reach regedit while it runs as administrator.",
      u"Keys cannot reach cmd while it runs as administrator.",
  };
  EXPECT_EQ(BalloonTexts(), told);
  EXPECT_TRUE(sim::Errors().empty());
}

TEST_F(DriverTest, HandheldHasNoBalloonForAWindowAboveIt) {
  StartDriver();
  sim::RunFor(200);
  const plat::Window editor = StartOtherProgram("regedit", u"Registry Editor");
  sim::SetWindowIntegrity(editor, plat::INTEGRITY_HIGH);
  sim::SetForegroundWindow(plat::kNoWindow);
  sim::SetForegroundWindow(editor);
  sim::RunFor(100);
  EXPECT_TRUE(sim::NotifyIconBalloons().empty());
  EXPECT_TRUE(sim::Errors().empty());
}

// ----- What the watcher does with the desktop's reasons -----

struct StopCase {
  const char* name;
  DesktopEvent stop;
  DesktopEvent go;
  const char16_t* tip;  // while stopped
};

const StopCase kStops[] = {
    {"screen locked", kLock, kUnlock, u"Nimbra keyboard: screen locked"},
    {"session left the console", kConsoleOff, kConsoleOn,
     u"Nimbra keyboard: left to the user at the console"},
    {"machine asleep", kSleep, kWake, u"Nimbra keyboard: stopped for sleep"},
    {"machine asleep, woken by the user", kSleep, kWakeByUser, u"Nimbra keyboard: stopped for sleep"},
};

// A key held when the screen locks (or the session leaves the console, or the machine sleeps) stops at once
// and is lifted; the port is let go of, so what is typed meanwhile is never typed later; the tip says why;
// at the unlock the keyboard types again within 2 s, with the settings read afresh.
TEST_F(DesktopTest, ALockSwitchOrSleepStopsTheKeyboardAtOnceAndTheReturnBringsItBack) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.name);
    StartWorld();
    sim::SetNotificationArea(true);
    sim::SetSerialPortUserName(kPort, u"COM3");
    StartReading();
    sim::FeedBytes(kPort, 300, {0x1E});  // 'a' held and repeating
    sim::RunUntil(800);
    ASSERT_NE(Typed(300, 800), "");
    Send(c.stop, 800);
    sim::RunUntil(850);
    EXPECT_FALSE(DriverReads());
    EXPECT_FALSE(sim::PortIsOpen(kPort)) << "let go of, for the session that takes the console";
    EXPECT_EQ(KeysLeftDown(), "");
    EXPECT_EQ(sim::NotifyIconTip(), c.tip);
    sim::FeedBytes(kPort, 900, {0x9E, 0x30, 0xB0});  // typed while stopped: never typed
    sim::RegSetByte(plat::RegRoot::CurrentUser, kSettingsKey, u"RegSoundFlag", 1);
    sim::RunUntil(3000);
    EXPECT_EQ(Typed(801, 3000), "") << "nothing typed while stopped";

    Send(c.go, 3000);
    ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 5000)) << "within 2 s";
    sim::RunFor(100);
    EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: reading COM3");
    EXPECT_EQ(g_bSoundOn.load(), 1u) << "the settings read afresh";
    const std::uint32_t backAt = sim::Now();
    sim::FeedBytes(kPort, backAt + 20, {0x10, 0x90});
    sim::RunFor(300);
    EXPECT_EQ(Typed(backAt, sim::Now()), "q");
    EXPECT_EQ(KeysLeftDown(), "");
    EXPECT_TRUE(sim::Errors().empty()) << ::testing::PrintToString(sim::Errors());
    sim::Shutdown();
  }
}

// The user's pause from the icon's menu lets go of the port and lifts every key; Resume reads again.
TEST_F(DesktopTest, PauseLetsGoOfThePortAndResumeReadsAgain) {
  StartReading();
  ASSERT_FALSE(OpenIconMenu().empty());
  Choose(u"Pause keyboard");
  sim::RunFor(50);
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: paused");
  ASSERT_FALSE(OpenIconMenu().empty());
  Choose(u"Resume keyboard");
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, sim::Now() + 2000));
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: reading COM3");
}

// A driver whose port another session's driver holds waits for it quietly: no box, ever; the minute is a
// balloon at the icon.
TEST_F(DesktopTest, APortHeldByAnotherSessionIsWaitedForWithoutABox) {
  const plat::Handle other = plat::OpenSerialPort(kPort);
  ASSERT_NE(other, plat::kInvalidHandle);
  StartDriver();
  sim::RunUntil(70000);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_EQ(sim::NotifyIconTip(), u"Nimbra keyboard: waiting for COM3");
  EXPECT_EQ(sim::NotifyIconBalloons().size(), 1u);
  plat::CloseHandle(other);
  ASSERT_TRUE(sim::RunUntilCondition(DriverReads, 71000));
}

// A window of a program run as administrator comes to the front while a key repeats: the repeat stops there
// and nothing stays held.
TEST_F(DesktopTest, AnUnreachableWindowInFrontStopsTheRepeat) {
  StartReading();
  sim::FeedBytes(kPort, 300, {0x1E});
  sim::RunUntil(700);
  const plat::Window admin = StartOtherProgram("regedit", u"Registry Editor");
  sim::SetWindowIntegrity(admin, plat::INTEGRITY_HIGH);
  sim::SetForegroundWindow(plat::kNoWindow);
  sim::SetForegroundWindow(admin);
  const std::uint32_t frontAt = sim::Now();
  sim::RunUntil(2000);
  EXPECT_EQ(Typed(frontAt + 5, 2000), "") << "no repeat into the window the keys cannot reach";
  EXPECT_EQ(KeysLeftDown(), "");
}

}  // namespace
