// The driver's resources as the simulated handheld parsed them from Tolvek.rc, the same script that the
// resource compiler builds into the Windows program, and the window and About dialog made from them.
#include "driver/resource_ids.h"
#include "tests/driver/driver_test_support.h"

namespace {

constexpr std::uint32_t kPopup = 0x80000000;
constexpr std::uint32_t kCaption = 0x00C00000;
constexpr std::uint32_t kCaptionOkButton = 0x80000000;  // extended style

TEST_F(DriverTest, ResourcesAreTheScriptsStringsIconAndAccelerators) {
  std::u16string text;
  ASSERT_TRUE(sim::GetStringResource("Tolvek", IDS_TITLE, &text));
  EXPECT_EQ(text, u"Tolvek");
  ASSERT_TRUE(sim::GetStringResource("Tolvek", IDS_CLASS, &text));
  EXPECT_EQ(text, u"TOLVEK");
  EXPECT_TRUE(sim::HasIconResource("Tolvek", IDI_TOLVEK));

  const std::vector<sim::Accelerator> table = sim::GetAcceleratorTable("Tolvek", IDA_TOLVEK);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].key, static_cast<std::uint32_t>('A'));
  EXPECT_EQ(table[0].command, static_cast<std::uint32_t>(IDM_ABOUT));
  EXPECT_EQ(table[1].key, static_cast<std::uint32_t>('Q'));
  EXPECT_EQ(table[1].command, plat::ID_OK);
  for (const sim::Accelerator& accelerator : table) {
    EXPECT_TRUE(accelerator.virtKey && accelerator.control && !accelerator.shift && !accelerator.alt);
  }
  EXPECT_TRUE(sim::Errors().empty()) << "the script parsed cleanly: "
                                     << ::testing::PrintToString(sim::Errors());
}

TEST_F(DriverTest, AboutDialogIsTheScriptsDialog) {
  sim::DialogTemplate about;
  ASSERT_TRUE(sim::GetDialogTemplate("Tolvek", IDD_ABOUT, &about));
  EXPECT_EQ(about.caption, u"About Tolvek");
  EXPECT_EQ(about.width, 140);
  EXPECT_EQ(about.height, 57);
  EXPECT_EQ(about.fontName, u"System");
  EXPECT_EQ(about.fontSize, 8);
  EXPECT_EQ(about.style & (kPopup | kCaption), kPopup | kCaption);
  EXPECT_EQ(about.exStyle & kCaptionOkButton, kCaptionOkButton);
  ASSERT_FALSE(about.controls.empty());
  EXPECT_EQ(about.controls[0].kind, sim::ControlKind::Icon);
  EXPECT_EQ(about.controls[0].iconId, static_cast<std::uint32_t>(IDI_TOLVEK));

  // What the running driver shows for Ctrl+A is made from that template.
  StartDriver();
  sim::RunFor(100);
  sim::PostUserKey(DriverWindow(), 'A', true);
  sim::RunFor(100);
  const std::u16string caption = u"About Tolvek";
  const plat::Window dialog = sim::FindAnyWindow(nullptr, &caption);
  ASSERT_NE(dialog, plat::kNoWindow);
  EXPECT_EQ(sim::WindowChildren(dialog).size(), about.controls.size());
}

// The hidden window is found by the class and title of string resources 3 and 1.
TEST_F(DriverTest, WindowCarriesTheScriptsClassAndTitle) {
  StartDriver();
  sim::RunFor(100);
  const plat::Window window = DriverWindow();
  ASSERT_NE(window, plat::kNoWindow);
  EXPECT_EQ(sim::WindowClass(window), u"TOLVEK");
  EXPECT_EQ(sim::WindowTitle(window), u"Tolvek");
  EXPECT_FALSE(sim::WindowVisible(window));
}

}  // namespace
