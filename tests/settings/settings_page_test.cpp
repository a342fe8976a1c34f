// The Settings page: how it starts from each stored state, enabling and disabling the keyboard with the
// embedded reader, the failures on the way, the click box and the trackbar poll, and every registry value.
#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "portsetup/registry_store.h"
#include "settings/prop_pge_config.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

using SettingsPageTest = SettingsTest;

// Starts the program with the settings stored (the handover key absent, so nothing waits); returns once the
// page is up, at about virtual time 0.
void StartWith(const StoredSettings& stored) {
  StoreSettings(stored);
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
}

// Starts with the keyboard stored off and enables it with a click.
void StartAndEnable() {
  StartWith({true, 0, {}, {}});
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
}

TEST_F(SettingsPageTest, StartsFromEachStoredState) {
  struct Case {
    const char* what;
    StoredSettings stored;
    bool keyboardBox;
    bool soundBox;
    bool controlsEnabled;
    const char16_t* label;
    int trackbar;
    std::uint32_t interval;
  };
  const Case cases[] = {
      // Read as the driver reads them: no stored flag leaves the keyboard enabled.
      {"no keys", {false, {}, {}, {}}, true, false, true, u"150", 150, 150},
      {"InitedFlag missing", {true, {}, 1, 80}, true, true, true, u"180", 180, 180},
      {"enabled without click", {true, 1, {}, {}}, true, false, true, u"150", 150, 150},
      {"enabled with click", {true, 1, 1, {}}, true, true, true, u"150", 150, 150},
      {"RegREPReat missing", {true, 0, 0, {}}, false, false, false, u"150", 150, 150},
      {"RegREPReat 0", {true, 0, 0, 0}, false, false, false, u"100", 100, 100},
      {"RegREPReat 200", {true, 0, 0, 200}, false, false, false, u"300", 300, 300},
      // Written by another program: shown and used as stored, while the trackbar stops at its end.
      {"RegREPReat 255", {true, 0, 0, 255}, false, false, false, u"355", 300, 355},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartWith(c.stored);
    EXPECT_EQ(IsChecked(IDC_ENABLE_KEYBOARD), c.keyboardBox);
    EXPECT_EQ(IsChecked(IDC_ENABLE_SOUND), c.soundBox);
    EXPECT_EQ(IsEnabled(IDC_ENABLE_SOUND), c.controlsEnabled);
    EXPECT_EQ(IsEnabled(IDC_REPEAT_RATE), c.controlsEnabled);
    EXPECT_TRUE(IsEnabled(IDC_ENABLE_KEYBOARD));
    EXPECT_EQ(ItemText(IDC_REPEAT_LABEL), c.label);
    EXPECT_EQ(TrackbarPosition(), c.trackbar);
    EXPECT_EQ(g_nRepeatInterval, c.interval);
    EXPECT_EQ(g_nRepeatDelay, 250u);
    EXPECT_FALSE(sim::PortIsOpen(kPort)) << "the port waits for the start timer";
    // Nothing is written until something changes.
    EXPECT_EQ(StoredSetting(u"RegREPReat"), c.stored.repeat);
  }
}

// With the keyboard stored on, the page opens the port a second after it came up: by then the driver has
// let go of it.
TEST_F(SettingsPageTest, StoredOnEnablesASecondLaterAndTypes) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, u"ZelqAppInited", 0);
  StoredSettings stored{true, 1, 1, {}};
  StoreSettings(stored);
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  const std::uint32_t pageAt = sim::Now();
  EXPECT_GE(pageAt, 1000u);

  sim::RunUntil(pageAt + 990);
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, pageAt + 1100));
  EXPECT_GE(sim::Now(), pageAt + 1000);
  sim::RunFor(20);  // the start timer goes on to the click box
  EXPECT_EQ(EffectsOf(sim::EffectKind::HardwareKeyboard).size(), 1u);
  EXPECT_EQ(EffectsOf(sim::EffectKind::HardwareKeyboard).at(0).flags, 1u);
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));
  EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(1));
  EXPECT_EQ(g_bSoundOn, 1u);
  EXPECT_TRUE(IsEnabled(IDC_ENABLE_SOUND));
  EXPECT_TRUE(IsEnabled(IDC_REPEAT_RATE));
  EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kStartTimer))
      << "the start timer fires once";

  const std::uint32_t typeAt = sim::Now() + 50;
  sim::FeedBytes(kPort, typeAt, {kMakeA});
  sim::FeedBytes(kPort, typeAt + 60, {kBreakA});
  sim::RunUntil(typeAt + 200);
  const std::vector<sim::Effect> posts = EffectsOf(sim::EffectKind::Post, typeAt);
  ASSERT_EQ(posts.size(), 2u) << sim::FormatTrace(sim::Trace());
  EXPECT_EQ(posts[0].ch, static_cast<std::uint32_t>(u'a'));
  EXPECT_FALSE(EffectsOf(sim::EffectKind::Sound, typeAt).empty()) << "the click is on";
  // The settings program's reader lowers the soft input panel for every byte.
  const std::vector<sim::Effect> panel = EffectsOf(sim::EffectKind::InputPanel, typeAt);
  ASSERT_EQ(panel.size(), 2u);
  EXPECT_EQ(panel[0].flags, 0u);
  EXPECT_EQ(SimErrors(), "");
}

// A click that changes the box within the first second: the start timer acts on the state the user left.
TEST_F(SettingsPageTest, StartTimerActsOnTheStateTheUserLeft) {
  struct Case {
    const char* what;
    int clicks;
    bool running;
  };
  const Case cases[] = {
      {"box cleared in the first second", 1, false},
      // Cleared and set again: the keyboard runs from the click, and the timer finds it running.
      {"box cleared and set again", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartWith({true, 1, {}, {}});
    for (int i = 0; i < c.clicks; ++i) {
      ClickCheckBox(IDC_ENABLE_KEYBOARD);
      sim::RunFor(100);
    }
    sim::RunFor(1500);
    EXPECT_TRUE(sim::OpenMessageBoxes().empty());
    EXPECT_EQ(ReaderRunning(), c.running);
    EXPECT_EQ(IsChecked(IDC_ENABLE_KEYBOARD), c.running);
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(c.running ? 1 : 0));
    if (c.running) {
      const std::uint32_t typeAt = sim::Now() + 10;
      sim::FeedBytes(kPort, typeAt, {kMakeA});
      sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
      sim::RunFor(100);
      EXPECT_EQ(EffectsOf(sim::EffectKind::Post, typeAt).size(), 2u);
    }
    EXPECT_EQ(SimErrors(), "");
  }
}

// The stored click setting is the user's: the start timer does not overwrite it when the keyboard did not
// start, whether the port could not be had or the user switched the keyboard off in the first second.
TEST_F(SettingsPageTest, StartTimerKeepsTheStoredClickWhenTheKeyboardDoesNotStart) {
  struct Case {
    const char* what;
    bool portHeld;
    bool userClears;
  };
  const Case cases[] = {
      {"port held by another program", true, false},
      {"keyboard switched off in the first second", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    const plat::Handle held = c.portHeld ? plat::OpenSerialPort(kPort) : plat::kInvalidHandle;
    sim::SetAutoDismissMessageBoxes(true);
    StartWith({true, 1, 1, {}});
    if (c.userClears) {
      ClickCheckBox(IDC_ENABLE_KEYBOARD);
    }
    sim::RunFor(1500);
    EXPECT_FALSE(ReaderRunning());
    EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), c.portHeld ? 1u : 0u);
    EXPECT_FALSE(IsChecked(IDC_ENABLE_SOUND));
    EXPECT_EQ(g_bSoundOn, 0u);
    // A port that could not be had is no choice of the user's; the click that cleared the box is.
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(c.portHeld ? 1 : 0));
    EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(1));
    if (held != plat::kInvalidHandle) {
      plat::CloseHandle(held);
    }
  }
}

// A fresh device: nothing stored. The page shows the keyboard enabled, as the driver runs it, and a second
// later takes it over, storing nothing: only the user's click does; OK then hides the program, which goes on
// typing.
TEST_F(SettingsPageTest, FreshDeviceStartsEnabledAndKeepsTyping) {
  StartWith({false, {}, {}, {}});
  EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 1100));
  sim::RunFor(20);
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::nullopt);
  EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::nullopt);
  EXPECT_EQ(g_bSoundOn, 0u);

  PressSheetButton(plat::ID_OK);
  sim::RunFor(100);
  EXPECT_FALSE(SheetShown());
  const std::uint32_t typeAt = sim::Now() + 10;
  sim::FeedBytes(kPort, typeAt, {kMakeA});
  sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
  sim::RunFor(100);
  EXPECT_EQ(EffectsOf(sim::EffectKind::Post, typeAt).size(), 2u);
  EXPECT_EQ(SimErrors(), "");
}

// A fresh device (nothing stored): every choice the user makes on the page is stored, whatever was stored
// before, and the driver reads it so. The box cleared is the keyboard switched off: OK then ends the program,
// and the driver does not take the keyboard back against the click.
TEST_F(SettingsPageTest, FreshDeviceStoresEveryChoice) {
  struct Case {
    const char* what;
    bool beforeTheStart;  // the click comes in the first second, before the start timer has run
    void (*choose)();
    std::optional<std::uint8_t> inited, sound, repeat;
  };
  const Case cases[] = {
      {"keyboard box cleared", false, [] { ClickCheckBox(IDC_ENABLE_KEYBOARD); }, 0, std::nullopt, 50},
      {"keyboard box cleared in the first second", true, [] { ClickCheckBox(IDC_ENABLE_KEYBOARD); }, 0,
       std::nullopt, 50},
      {"click box ticked", false, [] { ClickCheckBox(IDC_ENABLE_SOUND); }, std::nullopt, 1, std::nullopt},
      {"trackbar moved", false, [] { MoveTrackbar(240); }, std::nullopt, std::nullopt, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartWith({false, {}, {}, {}});
    if (!c.beforeTheStart) {
      ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 1100));
      sim::RunFor(20);
      ASSERT_FALSE(sim::RegKeyExists(plat::RegRoot::CurrentUser, kSettingsKey)) << "the start stores nothing";
    }
    c.choose();
    sim::RunFor(1500);
    EXPECT_EQ(StoredSetting(u"InitedFlag"), c.inited);
    EXPECT_EQ(StoredSetting(u"RegSoundFlag"), c.sound);
    EXPECT_EQ(StoredSetting(u"RegREPReat"), c.repeat);
    const bool off = c.inited == std::optional<std::uint8_t>(0);
    EXPECT_EQ(ReaderRunning(), !off);
    // What the driver goes by when it would take the keyboard back.
    EXPECT_EQ(KeyboardEnabledSetting(), !off);

    PressSheetButton(plat::ID_OK);
    sim::RunFor(500);
    EXPECT_EQ(SheetWindow() == plat::kNoWindow, off) << "OK ends the program only with the keyboard off";
    EXPECT_EQ(KeyboardEnabledSetting(), !off);
    EXPECT_EQ(SimErrors(), "");
  }
}

// The start timer fires once, also when its handler shows a box whose message loop runs timers: one box,
// however long the user takes to dismiss it.
TEST_F(SettingsPageTest, StartTimerShowsOneBoxWhileItsBoxIsUp) {
  const plat::Handle held = plat::OpenSerialPort(kPort);
  ASSERT_NE(held, plat::kInvalidHandle);
  StartWith({true, 1, 1, {}});
  sim::RunFor(4500);
  ASSERT_EQ(sim::OpenMessageBoxes().size(), 1u);
  EXPECT_EQ(sim::OpenMessageBoxes()[0].text, u"Unable to open the port");
  EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kStartTimer));
  sim::DismissMessageBox();
  sim::RunFor(2000);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), 1u);
  EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));
  EXPECT_FALSE(IsChecked(IDC_ENABLE_SOUND));
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));
  EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(1));
  plat::CloseHandle(held);
  EXPECT_EQ(SimErrors(), "");
}

// The click in memory follows the click box: a start that fails clears the box, and the keyboard started
// later by a click does not click. The stored click setting stays the user's.
TEST_F(SettingsPageTest, ClickInMemoryFollowsTheBoxAfterAFailedStart) {
  const plat::Handle held = plat::OpenSerialPort(kPort);
  ASSERT_NE(held, plat::kInvalidHandle);
  sim::SetAutoDismissMessageBoxes(true);
  StartWith({true, 1, 0, {}});
  ClickCheckBox(IDC_ENABLE_SOUND);  // in the first second, while the box is usable
  sim::RunFor(20);
  ASSERT_EQ(g_bSoundOn, 1u);
  sim::RunFor(1500);
  ASSERT_FALSE(ReaderRunning());
  EXPECT_FALSE(IsChecked(IDC_ENABLE_SOUND));
  EXPECT_EQ(g_bSoundOn, 0u);
  EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(1));

  plat::CloseHandle(held);
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
  EXPECT_FALSE(IsChecked(IDC_ENABLE_SOUND));
  const std::uint32_t typeAt = sim::Now() + 10;
  sim::FeedBytes(kPort, typeAt, {kMakeA});
  sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
  sim::RunFor(100);
  EXPECT_EQ(EffectsOf(sim::EffectKind::Post, typeAt).size(), 2u);
  EXPECT_TRUE(EffectsOf(sim::EffectKind::Sound, typeAt).empty()) << "the click box is clear";
  EXPECT_EQ(SimErrors(), "");
}

TEST_F(SettingsPageTest, EnablingWhilePortIsHeldElsewhereShowsTheMessageAndStaysDisabled) {
  StartWith({true, 0, 1, 60});
  // Another program (a driver that never handed over) holds the port.
  const plat::Handle held = plat::OpenSerialPort(kPort);
  ASSERT_NE(held, plat::kInvalidHandle);

  ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
  EXPECT_EQ(WaitForMessageBox(sim::Now() + 500), u"Unable to open the port");
  const sim::MessageBoxInfo box = sim::OpenMessageBoxes().front();
  EXPECT_EQ(box.caption, u"Error");
  EXPECT_EQ(box.owner, plat::kNoWindow);
  EXPECT_EQ(box.flags, plat::MSGBOX_OK);
  // Written before the port was tried.
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));
  sim::DismissMessageBox();
  sim::RunFor(50);

  EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));
  EXPECT_FALSE(IsChecked(IDC_ENABLE_SOUND));
  EXPECT_FALSE(IsEnabled(IDC_ENABLE_SOUND));
  EXPECT_FALSE(IsEnabled(IDC_REPEAT_RATE));
  EXPECT_FALSE(g_bKeyboardEnabled);
  EXPECT_EQ(g_hComPort, plat::kInvalidHandle);
  EXPECT_EQ(g_hOutputThread, 0);
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1))
      << "the user's click, not the failure";
  EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(1)) << "the click setting is kept";
  plat::CloseHandle(held);
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_EQ(SimErrors(), "");
}

// The port opened but could not be used: it is let go of at once, so that OK does not hide a program that
// reads nothing, and the next attempt can open it.
TEST_F(SettingsPageTest, FailureAfterTheOpenLetsGoOfThePort) {
  struct Case {
    const char* what;
    void (*fail)();
    const char16_t* message;
  };
  const Case cases[] = {
      {"line settings", [] { sim::FailSetLineSettings(kPort); }, u"Unable to configure the serial port"},
      {"time-outs", [] { sim::FailSetCommTimeouts(kPort); }, u"Unable to set the time-out parameters"},
      {"reader thread", [] { sim::FailCreateThread(); }, u"Unable to create the read thread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartWith({true, 0, {}, {}});
    c.fail();
    ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
    EXPECT_EQ(WaitForMessageBox(sim::Now() + 500), c.message);
    EXPECT_EQ(sim::OpenMessageBoxes().front().caption, u"Error");
    EXPECT_EQ(sim::OpenMessageBoxes().front().owner, plat::kNoWindow);
    // Already while the box is shown: the sheet behind it is usable and must see no port.
    EXPECT_FALSE(sim::PortIsOpen(kPort));
    EXPECT_EQ(g_hComPort, plat::kInvalidHandle);
    sim::DismissMessageBox();
    sim::RunFor(50);

    EXPECT_FALSE(sim::PortIsOpen(kPort));
    EXPECT_EQ(g_hComPort, plat::kInvalidHandle);
    EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));

    // OK now ends the program instead of hiding it...
    // ...and a later enable opens the port and types.
    ClickCheckBox(IDC_ENABLE_KEYBOARD);
    ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
    EXPECT_TRUE(sim::OpenMessageBoxes().empty());
    const std::uint32_t typeAt = sim::Now() + 10;
    sim::FeedBytes(kPort, typeAt, {kMakeA});
    sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
    sim::RunFor(100);
    EXPECT_EQ(EffectsOf(sim::EffectKind::Post, typeAt).size(), 2u);
    EXPECT_EQ(SimErrors(), "");
  }
}

// Disabling while a key repeats: the pending key is cleared, so the repeat run ends; the threads end under
// the lock; the stored interval becomes 150 ms for the driver's next start.
TEST_F(SettingsPageTest, DisablingWhileAKeyRepeatsStopsEverythingUnderTheLock) {
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    StartWorld(seed, 500);
    StartAndEnable();
    ClickCheckBox(IDC_ENABLE_SOUND);
    sim::RunFor(50);
    ASSERT_EQ(g_bSoundOn, 1u);
    MoveTrackbar(220);
    sim::RunFor(250);
    ASSERT_EQ(StoredSetting(u"RegREPReat"), std::optional<std::uint8_t>(120));
    const plat::Handle reader = g_hReaderThread;
    const plat::Handle output = g_hOutputThread;

    const std::uint32_t holdAt = sim::Now() + 10;
    sim::FeedBytes(kPort, holdAt, {kMakeA});
    sim::RunUntil(holdAt + 800);
    ASSERT_GE(EffectsOf(sim::EffectKind::Post, holdAt).size(), 6u) << "the key repeats";

    ClickCheckBox(IDC_ENABLE_KEYBOARD);
    ASSERT_TRUE(sim::RunUntilCondition([&] { return ReaderStopped(reader, output); }, sim::Now() + 500));
    const std::uint32_t stoppedAt = sim::Now();
    sim::RunFor(1000);
    EXPECT_TRUE(EffectsOf(sim::EffectKind::Post, stoppedAt).empty()) << "the repeat run ended";

    EXPECT_EQ(SimErrors(), "");
    EXPECT_EQ(ThreadsEndedWithoutTheLock({reader, output}), "");
    // Both ended, the port closed before: the output thread after typing what was owed, or from outside.
    EXPECT_TRUE(sim::ThreadEnded(reader));
    EXPECT_TRUE(sim::ThreadEnded(output));
    EXPECT_FALSE(sim::PortIsOpen(kPort));
    EXPECT_FALSE(KeyPathRunning());
    EXPECT_FALSE(sim::LockHeld(&g_csKeyState));
    EXPECT_EQ(g_nPendingChar, 0u);
    EXPECT_EQ(g_bSoundOn, 0u);
    EXPECT_FALSE(g_bKeyboardEnabled);
    EXPECT_FALSE(IsChecked(IDC_ENABLE_SOUND));
    EXPECT_FALSE(IsEnabled(IDC_ENABLE_SOUND));
    EXPECT_FALSE(IsEnabled(IDC_REPEAT_RATE));
    EXPECT_EQ(ItemText(IDC_TEST_BOX), u"");
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(0));
    EXPECT_EQ(StoredSetting(u"RegREPReat"), std::optional<std::uint8_t>(50));
    EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(1)) << "kept as the user left it";
    // The page still shows the trackbar's interval.
    EXPECT_EQ(ItemText(IDC_REPEAT_LABEL), u"220");
    EXPECT_EQ(g_nRepeatInterval, 220u);
  }
}

TEST_F(SettingsPageTest, PollTimerAppliesTrackbarMovesWithin200ms) {
  struct Case {
    int position;
    const char16_t* label;
    std::uint8_t stored;
  };
  const Case cases[] = {{100, u"100", 0}, {300, u"300", 200}, {260, u"260", 160}};
  StartAndEnable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    const std::uint32_t movedAt = sim::Now();
    MoveTrackbar(c.position);
    sim::RunUntil(movedAt + 200);
    EXPECT_EQ(ItemText(IDC_REPEAT_LABEL), c.label);
    EXPECT_EQ(g_nRepeatInterval, static_cast<std::uint32_t>(c.position));
    EXPECT_EQ(StoredSetting(u"RegREPReat"), std::optional<std::uint8_t>(c.stored));
    sim::RunFor(37);
  }
}

TEST_F(SettingsPageTest, StoredIntervalAboveTheTrackbarIsReplacedByTheFirstPoll) {
  StartWith({true, 1, {}, 255});
  EXPECT_EQ(g_nRepeatInterval, 355u);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 1100));
  sim::RunFor(200);
  EXPECT_EQ(ItemText(IDC_REPEAT_LABEL), u"300");
  EXPECT_EQ(g_nRepeatInterval, 300u);
  EXPECT_EQ(StoredSetting(u"RegREPReat"), std::optional<std::uint8_t>(200));
}

TEST_F(SettingsPageTest, TrackbarIsNotFollowedWhileTheKeyboardIsDisabled) {
  StartAndEnable();
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  sim::RunFor(100);
  ASSERT_FALSE(ReaderRunning());
  EXPECT_FALSE(MoveTrackbar(280)) << "the trackbar is disabled";
  EXPECT_FALSE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPollTimer));
  sim::RunFor(1000);
  EXPECT_EQ(ItemText(IDC_REPEAT_LABEL), u"150");
  EXPECT_EQ(StoredSetting(u"RegREPReat"), std::optional<std::uint8_t>(50));

  // Enabling again does not rewrite the stored interval until the trackbar moves.
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
  std::uint32_t period = 0;
  EXPECT_TRUE(sim::TimerRunning(SettingsPage(), CPropPgeConfig::kPollTimer, &period));
  EXPECT_EQ(period, 200u);
  sim::RunFor(500);
  EXPECT_EQ(StoredSetting(u"RegREPReat"), std::optional<std::uint8_t>(50));
  ASSERT_TRUE(MoveTrackbar(240));
  sim::RunFor(200);
  EXPECT_EQ(StoredSetting(u"RegREPReat"), std::optional<std::uint8_t>(140));
}

std::vector<std::uint32_t> g_joystickLocks;

std::int32_t RecordJoystickLock(std::uint32_t* value) {
  g_joystickLocks.push_back(*value);
  return 1;
}

// The maker's joystick lock is given 0 when the program takes the keyboard into use and 1 when it lets go.
TEST_F(SettingsPageTest, JoystickIsLockedWhileTheKeyboardIsInUse) {
  g_joystickLocks.clear();
  sim::RegisterLibrary(u"OndoUtil48.dll",
                       {{"OndoSetJoyStickLock", reinterpret_cast<plat::LibraryProc>(
                                                    reinterpret_cast<void (*)()>(RecordJoystickLock))}});
  StartAndEnable();
  EXPECT_EQ(g_joystickLocks, std::vector<std::uint32_t>{0});
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  sim::RunFor(50);
  EXPECT_EQ(g_joystickLocks, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(sim::LibraryLoadCount(u"OndoUtil48.dll"), 0);
  // A failed enable takes nothing into use.
  sim::FailSetLineSettings(kPort);
  ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
  ASSERT_NE(WaitForMessageBox(sim::Now() + 500), u"");
  sim::DismissMessageBox();
  sim::RunFor(50);
  EXPECT_EQ(g_joystickLocks, (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(SettingsPageTest, ClickBoxStoresAndAppliesTheClick) {
  StartAndEnable();
  struct Step {
    bool checkedAfter;
    std::uint8_t stored;
  };
  for (const Step& step : {Step{true, 1}, Step{false, 0}, Step{true, 1}}) {
    ClickCheckBox(IDC_ENABLE_SOUND);
    sim::RunFor(20);
    EXPECT_EQ(IsChecked(IDC_ENABLE_SOUND), step.checkedAfter);
    EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(step.stored));
    EXPECT_EQ(g_bSoundOn, step.stored);
    const std::uint32_t typeAt = sim::Now() + 5;
    sim::FeedBytes(kPort, typeAt, {kMakeA});
    sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
    sim::RunFor(100);
    EXPECT_EQ(EffectsOf(sim::EffectKind::Sound, typeAt).empty(), !step.checkedAfter);
  }
}

// The test box only receives what the user types: the page neither stores nor changes anything for it.
TEST_F(SettingsPageTest, TypingIntoTheTestBoxChangesNothingElse) {
  StartAndEnable();
  ASSERT_TRUE(sim::TypeText(plat::GetDlgItem(SettingsPage(), IDC_TEST_BOX), u"hello"));
  sim::RunFor(50);
  EXPECT_EQ(ItemText(IDC_TEST_BOX), u"hello");
  EXPECT_TRUE(ReaderRunning());
  EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
  EXPECT_EQ(StoredSetting(u"RegREPReat"), std::nullopt);
  EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1));
  EXPECT_EQ(SimErrors(), "");

  // Disabling empties it.
  ClickCheckBox(IDC_ENABLE_KEYBOARD);
  sim::RunFor(50);
  EXPECT_EQ(ItemText(IDC_TEST_BOX), u"");
}

}  // namespace
