// The settings program hands the keyboard back to the driver on every way it ends: it lowers the handover
// flag once its port is closed and lets go of its life object. A killed program cannot lower the flag, but
// the system frees its life object all the same, which is what the driver watches.
#include <cctype>
#include <functional>
#include <optional>
#include <string>

#include "portsetup/registry_keys.h"
#include "tests/settings/settings_test_support.h"

namespace {

constexpr const char16_t* kFlag = u"ZelqAppInited";

std::string CaseName(const char* description) {
  std::string name;
  for (const char* p = description; *p != 0; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
  }
  return name;
}

bool LifeHeld() {
  return sim::LifeObjectHeldByName(LIFE_SETTINGS_PROGRAM);
}

struct EndCase {
  const char* name;
  bool keyboardEnabled;
  std::uint32_t endAtMs;  // the program shows its sheet at 1000 ms; the page opens the port at about 2000 ms
  std::function<void(plat::Handle program)> end;
  std::optional<std::uint8_t> flagAfter;
};

const EndCase kEnds[] = {
    {"OK before the page's start", true, 1300, [](plat::Handle) { PressSheetButton(plat::ID_OK); }, 0},
    {"Cancel while it reads", true, 2500, [](plat::Handle) { PressSheetButton(plat::ID_CANCEL); }, 0},
    {"OK with the keyboard off", false, 2500, [](plat::Handle) { PressSheetButton(plat::ID_OK); }, 0},
    {"the removal's destroy message", true, 2500,
     [](plat::Handle) { plat::SendMessage(SheetWindow(), plat::MSG_DESTROY, 0, 0); }, 0},
    {"the main window closed", true, 2500,
     [](plat::Handle) { plat::PostMessage(MainWindow(), plat::MSG_CLOSE, 0, 0); }, 0},
    {"killed while it reads", true, 2500, [](plat::Handle program) { sim::KillProgram(program); }, 1},
};

class HandBackTest : public SettingsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HandBackTest, TheLifeObjectIsFreedAndTheFlagLoweredOnceThePortIsClosed) {
  const EndCase& c = GetParam();
  sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, kFlag, 0);
  StoreSettings({true, static_cast<std::uint8_t>(c.keyboardEnabled ? 1 : 0), {}, {}});
  const plat::Handle program = StartSettingsProgram();
  sim::RunUntil(5);
  EXPECT_TRUE(LifeHeld()) << "taken before the flag is raised, held through the start-up wait";
  EXPECT_EQ(StoredByte(kHandoverKey, kFlag), std::optional<std::uint8_t>(1));

  sim::RunUntil(c.endAtMs);
  ASSERT_FALSE(sim::ProgramEnded(program));
  EXPECT_TRUE(LifeHeld());
  EXPECT_EQ(sim::PortIsOpen(kPort), c.keyboardEnabled && c.endAtMs > 2100);
  c.end(program);
  ASSERT_TRUE(sim::RunUntilCondition([program] { return sim::ProgramEnded(program); }, c.endAtMs + 2000));
  EXPECT_FALSE(LifeHeld());
  EXPECT_FALSE(sim::PortIsOpen(kPort));
  EXPECT_EQ(StoredByte(kHandoverKey, kFlag), c.flagAfter);
  EXPECT_EQ(SimErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(WaysToEnd, HandBackTest, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return CaseName(info.param.name); });

// A second instance finds the life object held: it never lowers the flag that the first one raised.
TEST_F(SettingsTest, ASecondInstanceDoesNotTakeTheLifeObjectNorLowerTheFlag) {
  sim::RegSetByte(plat::RegRoot::CurrentUser, kHandoverKey, kFlag, 1);
  const plat::Handle life = plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, 0);
  ASSERT_NE(life, 0);
  const plat::Handle program = StartSettingsProgram();
  // Whether it shows a sheet of its own or ends at once, it ends without lowering the flag.
  if (sim::RunUntilCondition([program] { return SheetShown() || sim::ProgramEnded(program); }, 3000) &&
      !sim::ProgramEnded(program)) {
    PressSheetButton(plat::ID_CANCEL);
  }
  ASSERT_TRUE(sim::RunUntilCondition([program] { return sim::ProgramEnded(program); }, sim::Now() + 2000));
  EXPECT_EQ(StoredByte(kHandoverKey, kFlag), std::optional<std::uint8_t>(1));
  plat::ReleaseLifeObject(life);
}

}  // namespace
