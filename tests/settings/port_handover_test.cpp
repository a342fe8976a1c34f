// The Settings page and a driver that has not let go of the port: the page asks again and waits a bounded
// time before it says that it cannot have the port, only the user's click stores the keyboard setting, and
// clicks while an enable is in progress leave the page, the stored values and the reader in agreement.
#include "keypath/key_state.h"
#include "portsetup/com_port.h"
#include "settings/prop_pge_config.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

using PortHandoverTest = SettingsTest;

constexpr const char16_t* kHandoverFlag = u"ZelqAppInited";
constexpr std::uint32_t kNever = 0xFFFFFFFF;

// A driver played by the test: its window, and the port that it opened at `openAtMs`, when it lowered the
// flag as a driver start does. It lets go of the port `releaseAfterMs` after it sees the flag raised again.
struct PlayedDriver {
  std::uint32_t openAtMs = 500;
  std::uint32_t releaseAfterMs = kNever;
  bool withWindow = true;
};

plat::Handle g_playedPort = plat::kInvalidHandle;
std::uint32_t g_playedReleasedAt = 0;

void PlayDriver(const PlayedDriver& driver) {
  g_playedPort = plat::kInvalidHandle;
  g_playedReleasedAt = 0;
  if (driver.withWindow) {
    sim::AddForeignWindow(u"TOLVEK", u"Tolvek");
  }
  sim::StartThread(
      [driver] {
        plat::Sleep(driver.openAtMs);
        g_playedPort = plat::OpenSerialPort(kPort);
        sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, kHandoverFlag, 0);
        if (driver.releaseAfterMs == kNever) {
          return;
        }
        while (StoredByte(kHandoverKey, kHandoverFlag) != std::optional<std::uint8_t>(1)) {
          plat::Sleep(50);
        }
        plat::Sleep(driver.releaseAfterMs);
        plat::CloseHandle(g_playedPort);
        g_playedPort = plat::kInvalidHandle;
        g_playedReleasedAt = sim::Now();
      },
      "played driver");
}

// The settings program started with the keyboard stored on while the played driver starts during its
// start-up; returns once the page is up.
void StartDuringADriverStart(const PlayedDriver& driver) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, kHandoverFlag, 0);
  StoreSettings({true, 1, 1, {}});
  PlayDriver(driver);
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
}

bool ReaderTypes() {
  const std::uint32_t typeAt = sim::Now() + 10;
  sim::FeedBytes(kPort, typeAt, {kMakeA});
  sim::FeedBytes(kPort, typeAt + 40, {kBreakA});
  sim::RunFor(100);
  return EffectsOf(sim::EffectKind::Post, typeAt).size() == 2;
}

// The page's start finds the port held by a driver that started meanwhile: it raises the flag again and
// tries again for at least 3 s before it tells the user; a failure is never stored as the user's choice.
TEST_F(PortHandoverTest, OpenIsRetriedWhileTheDriverLetsGo) {
  struct Case {
    const char* what;
    PlayedDriver driver;
    bool runs;
    std::uint32_t boxNotBeforeMs;  // after the first attempt
    std::uint32_t boxBeforeMs;
  };
  const Case cases[] = {
      {"driver lets go at once", {500, 0, true}, true, 0, 0},
      {"driver lets go after 2.5 s", {500, 2500, true}, true, 0, 0},
      {"driver keeps the port", {500, kNever, true}, false, 3000, 3400},
      // Nobody will let go: told at once, as before.
      {"another program holds the port", {500, kNever, false}, false, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StartDuringADriverStart(c.driver);
    const std::uint32_t firstAttemptAt = sim::Now() + CPropPgeConfig::kStartDelayMs;
    if (c.runs) {
      ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, firstAttemptAt + 4000));
      sim::RunFor(20);
      EXPECT_TRUE(sim::OpenMessageBoxes().empty());
      EXPECT_GE(sim::Now(), g_playedReleasedAt);
      EXPECT_LE(sim::Now(), g_playedReleasedAt + CPropPgeConfig::kOpenRetryPeriodMs + 20);
      EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD));
      EXPECT_TRUE(IsChecked(IDC_ENABLE_SOUND));
      EXPECT_EQ(g_bSoundOn, 1u) << "the start takes the click box once the keyboard runs";
      EXPECT_TRUE(ReaderTypes());
    } else {
      EXPECT_EQ(WaitForMessageBox(firstAttemptAt + 5000), u"Unable to open the port");
      const std::uint32_t shownAt = sim::OpenMessageBoxes().front().atMs;
      EXPECT_GE(shownAt + 10, firstAttemptAt + c.boxNotBeforeMs);
      EXPECT_LT(shownAt, firstAttemptAt + c.boxBeforeMs);
      sim::DismissMessageBox();
      sim::RunFor(50);
      EXPECT_FALSE(ReaderRunning());
      EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));
      EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), 1u);
    }
    // Asked again only where a driver could hear it; after a failure the keyboard is the driver's again.
    EXPECT_EQ(StoredByte(kHandoverKey, kHandoverFlag),
              std::optional<std::uint8_t>(c.runs && c.driver.withWindow ? 1 : 0));
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1)) << "no failure is stored";
    EXPECT_EQ(StoredSetting(u"RegSoundFlag"), std::optional<std::uint8_t>(1));
    if (g_playedPort != plat::kInvalidHandle) {
      plat::CloseHandle(g_playedPort);
    }
    EXPECT_EQ(SimErrors(), "");
  }
}

// Only a click on box 1000 writes InitedFlag: starts that succeed or fail leave it as it was stored.
TEST_F(PortHandoverTest, OnlyAClickStoresTheKeyboardSetting) {
  struct Case {
    const char* what;
    std::optional<std::uint8_t> stored;
    bool portHeld;
    bool click;  // then a click on the box (set by the start, or cleared by it)
    std::optional<std::uint8_t> after;
  };
  const Case cases[] = {
      {"start runs, nothing stored", std::nullopt, false, false, std::nullopt},
      {"start runs, stored on", 1, false, false, 1},
      {"start fails", 1, true, false, 1},
      {"start fails, nothing stored", std::nullopt, true, false, std::nullopt},
      {"start runs, then cleared", 1, false, true, 0},
      // A fresh device: the click that clears the box makes the key as the click that ticks it does.
      {"start runs, nothing stored, then cleared", std::nullopt, false, true, 0},
      {"start fails, then set again and fails", 1, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    sim::SetAutoDismissMessageBoxes(true);
    const plat::Handle held = c.portHeld ? plat::OpenSerialPort(kPort) : plat::kInvalidHandle;
    StoreSettings({true, c.stored, {}, {}});
    StartSettingsProgram();
    ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
    sim::RunFor(1500);
    EXPECT_EQ(ReaderRunning(), !c.portHeld);
    if (c.click) {
      ClickCheckBox(IDC_ENABLE_KEYBOARD);
      sim::RunFor(200);
    }
    EXPECT_EQ(StoredSetting(u"InitedFlag"), c.after);
    if (held != plat::kInvalidHandle) {
      plat::CloseHandle(held);
    }
    EXPECT_EQ(SimErrors(), "");
  }
}

// Clicks on box 1000 while the enable's error box is up are ignored: after the box, the page shows the
// keyboard off, nothing reads it and the port is free, however the user clicked meanwhile.
TEST_F(PortHandoverTest, ClicksWhileTheErrorBoxIsUpLeaveThePageAndTheReaderInAgreement) {
  struct Case {
    const char* what;
    int clicks;
  };
  const Case cases[] = {{"one click", 1}, {"off and on again", 2}, {"three clicks", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StoreSettings({true, 0, {}, {}});
    StartSettingsProgram();
    ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
    const plat::Handle held = plat::OpenSerialPort(kPort);
    ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
    ASSERT_EQ(WaitForMessageBox(sim::Now() + 500), u"Unable to open the port");
    // The other program lets go while the box is up: a click that got through now could open the port.
    plat::CloseHandle(held);
    for (int i = 0; i < c.clicks; ++i) {
      ClickCheckBox(IDC_ENABLE_KEYBOARD);
      sim::RunFor(50);
      EXPECT_TRUE(IsChecked(IDC_ENABLE_KEYBOARD)) << "the enable in progress shows the box set";
    }
    EXPECT_EQ(sim::OpenMessageBoxes().size(), 1u);
    EXPECT_FALSE(sim::PortIsOpen(kPort));
    sim::DismissMessageBox();
    sim::RunFor(50);

    EXPECT_FALSE(IsChecked(IDC_ENABLE_KEYBOARD));
    EXPECT_FALSE(g_bKeyboardEnabled);
    EXPECT_FALSE(ReaderRunning());
    EXPECT_FALSE(sim::PortIsOpen(kPort));
    EXPECT_EQ(g_hOutputThread, 0);
    EXPECT_EQ(StoredSetting(u"InitedFlag"), std::optional<std::uint8_t>(1)) << "the one click that counted";
    EXPECT_TRUE(sim::OpenMessageBoxes().empty());

    // The page works as before: a click now enables the keyboard.
    ClickCheckBox(IDC_ENABLE_KEYBOARD);
    ASSERT_TRUE(sim::RunUntilCondition(ReaderRunning, sim::Now() + 500));
    EXPECT_TRUE(ReaderTypes());
    EXPECT_EQ(SimErrors(), "");
  }
}

// No reconfigure box on top of another error box of the program: the reconfigure message is answered 0.
TEST_F(PortHandoverTest, NoReconfigureBoxOverAnEnableErrorBox) {
  StoreSettings({true, 0, {}, {}});
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  const plat::Handle held = plat::OpenSerialPort(kPort);
  ClickCheckBoxNoWait(IDC_ENABLE_KEYBOARD);
  ASSERT_EQ(WaitForMessageBox(sim::Now() + 500), u"Unable to open the port");
  for (int i = 0; i < 3; ++i) {
    plat::PostMessage(SheetWindow(), WM_RECONFIGURE, 0, 0);
  }
  sim::RunFor(200);
  EXPECT_EQ(plat::SendMessage(SheetWindow(), WM_RECONFIGURE, 0, 0), 0);
  EXPECT_EQ(sim::OpenMessageBoxes().size(), 1u);
  sim::DismissMessageBox();
  sim::RunFor(50);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
  EXPECT_EQ(EffectsOf(sim::EffectKind::MessageBox).size(), 1u);
  plat::CloseHandle(held);
  EXPECT_EQ(SimErrors(), "");
}

}  // namespace
