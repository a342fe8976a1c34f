// The application object and its instance initialisation: the boot entry, the start-up settings, the
// handover flag with its wait, the companion program, the frame and the sheet with its two tabs.
#include "keypath/key_state.h"
#include "platform/framework/win_app.h"
#include "settings/nimbra_kb_app.h"
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

using AppStartupTest = SettingsTest;

TEST_F(AppStartupTest, BootEntryIsWrittenOnlyWhereTheBootKeyExists) {
  sim::RegCreateKeyOnly(plat::RegRoot::LocalMachine, u"init");
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));

  const sim::RegValue entry = sim::RegGetValue(plat::RegRoot::LocalMachine, u"init", u"Launch87");
  ASSERT_TRUE(entry.exists);
  EXPECT_EQ(entry.type, plat::REG_TYPE_SZ);
  // "PrTolvek.exe" in UTF-16 with its terminating null: 13 characters, 26 bytes.
  const std::u16string expected(u"PrTolvek.exe", 13);
  ASSERT_EQ(entry.data.size(), 26u);
  std::u16string stored(13, u'\0');
  for (std::size_t i = 0; i < 13; ++i) {
    stored[i] = static_cast<char16_t>(entry.data[2 * i] | (entry.data[2 * i + 1] << 8));
  }
  EXPECT_EQ(stored, expected);
}

TEST_F(AppStartupTest, WithoutTheBootKeyNothingIsWrittenAndTheProgramStarts) {
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  EXPECT_FALSE(sim::RegKeyExists(plat::RegRoot::LocalMachine, u"init"));
}

// The handover: with the flag's key present the driver may be watching, so the flag is raised and the
// program waits a second before its first window; without it, the key is made with the flag raised (a
// driver started later must see that the keyboard is taken) and nothing waits.
TEST_F(AppStartupTest, HandoverFlagIsRaisedAndTheFirstWindowWaitsASecond) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, u"ZelqAppInited", 0);
  StartSettingsProgram();
  sim::RunUntil(5);
  EXPECT_EQ(StoredByte(kHandoverKey, u"ZelqAppInited"), std::optional<std::uint8_t>(1));
  ASSERT_TRUE(sim::RunUntilCondition([] { return MainWindow() != plat::kNoWindow; }, 3000));
  EXPECT_GE(sim::Now(), 1000u);
  EXPECT_LT(sim::Now(), 1100u);
}

TEST_F(AppStartupTest, WithoutTheHandoverKeyTheKeyIsCreatedRaisedAndNothingWaits) {
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition([] { return MainWindow() != plat::kNoWindow; }, 3000));
  EXPECT_LT(sim::Now(), 100u);
  EXPECT_EQ(StoredByte(kHandoverKey, u"ZelqAppInited"), std::optional<std::uint8_t>(1));
}

// The start-up settings as the application object reads them; the page starts from them.
TEST_F(AppStartupTest, StartUpSettingsFollowTheStoredFlags) {
  struct Case {
    const char* what;
    StoredSettings stored;
    bool enabled;
    bool sound;
  };
  const Case cases[] = {
      // Nothing stored says the keyboard is off: the driver runs it, and the page shows it so.
      {"no settings key", {false, {}, {}, {}}, true, false},
      {"InitedFlag missing", {true, {}, 1, 0}, true, true},
      {"disabled", {true, 0, 1, 0}, false, true},
      {"enabled, click missing", {true, 1, {}, {}}, true, false},
      {"enabled with click", {true, 1, 1, {}}, true, true},
      {"non-zero counts as set", {true, 2, 7, {}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWorld();
    StoreSettings(c.stored);
    StartSettingsProgram();
    ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
    EXPECT_EQ(g_bStartEnabled, c.enabled);
    EXPECT_EQ(g_bStartSound, c.sound);
  }
}

TEST_F(AppStartupTest, CompanionProgramIsStartedHiddenWithWriteEventSet) {
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  EXPECT_TRUE(sim::NamedEventExists(u"WriteEvent"));
  EXPECT_TRUE(sim::NamedEventIsSet(u"WriteEvent"));
  const std::vector<sim::Effect> starts = EffectsOf(sim::EffectKind::ShellExecute);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].text, u"\\Windows\\Dravone.exe");
  EXPECT_EQ(starts[0].caption, u"open");
  EXPECT_EQ(starts[0].vk, static_cast<std::uint32_t>(plat::SHOW_HIDE));
  // The companion program is not on this handheld: nothing else changes.
  EXPECT_EQ(starts[0].flags, 0u);
  EXPECT_TRUE(sim::OpenMessageBoxes().empty());
}

TEST_F(AppStartupTest, SheetAndFrameCarryTheProductNameAndTheSheetHasTwoTabs) {
  StartSettingsProgram();
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  const plat::Window sheet = SheetWindow();
  const plat::Window main = MainWindow();
  ASSERT_NE(sheet, plat::kNoWindow);
  ASSERT_NE(main, plat::kNoWindow);
  EXPECT_EQ(sim::WindowTitle(sheet), kProductName);
  EXPECT_EQ(sim::WindowTitle(main), kProductName);
  EXPECT_TRUE(sim::WindowVisible(sheet));
  EXPECT_EQ(sim::SheetTabs(sheet), (std::vector<std::u16string>{u"Settings", u"About"}));
  EXPECT_EQ(sim::SheetCurrentTab(sheet), 0);
  EXPECT_NE(CommandBar(), plat::kNoWindow);
  EXPECT_EQ(SimErrors(), "");
}

// The framework's message loop ends on a failed get, as the driver's does, instead of handling a message that
// was never read and then waiting for ever. A bare application object without windows shows it.
class CIdleApp : public CWinApp {
 public:
  CIdleApp() : CWinApp(nullptr) {}
  bool InitInstance() override { return true; }
};

TEST_F(AppStartupTest, MessageLoopEndsOnAFailedGet) {
  sim::FailGetMessage();
  const plat::Handle program = sim::StartProgram("Idle", [](plat::Instance instance) {
    CIdleApp app;
    return ProgramMain(instance);
  });
  EXPECT_TRUE(sim::RunUntilCondition([program] { return sim::ProgramEnded(program); }, 1000));
  EXPECT_EQ(SimErrors(), "");
}

}  // namespace
