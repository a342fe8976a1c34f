// The program's resources as the simulated handheld parsed them from NimbraKB.rc: the same script the
// resource compiler builds into the Windows program.
#include "settings/resource_ids.h"
#include "tests/settings/settings_test_support.h"

namespace {

using ResourcesTest = SettingsTest;

// Style bits with the values that Windows gives them. The tables below leave out kChild and
// kVisible, because ExpectDialog demands those two of each control itself.
constexpr std::uint32_t kChild = 0x40000000;
constexpr std::uint32_t kVisible = 0x10000000;
constexpr std::uint32_t kBorder = 0x00800000;
constexpr std::uint32_t kTabStop = 0x00010000;
constexpr std::uint32_t kAutoCheckBox = 0x3;
// The low style bits mean different things to different control classes, so this 0x10 is right
// only beside a trackbar. kClientEdge is an extended style and belongs in the last column of a
// row.
constexpr std::uint32_t kNoTicks = 0x10;
constexpr std::uint32_t kClientEdge = 0x200;
// Together 0x10C4.
constexpr std::uint32_t kEditStyles = 0x4 | 0x80 | 0x40 | 0x1000;  // multi-line, both auto-scrolls, Enter

// One row of a template. Labels and icons that the program never addresses share the id -1, so an
// id cannot find a control: rows are matched by position and must stand in the script's order.
struct ExpectedControl {
  sim::ControlKind kind;
  int id;
  const char16_t* text;
  std::int32_t x, y, width, height;
  std::uint32_t style;  // bits that must be set
  std::uint32_t exStyle;
};

// Compares a whole template with its table. A failed ASSERT in here leaves only this helper, and
// the calling test goes on, which is why the callers fetch the template again under their own
// ASSERT.
void ExpectDialog(std::uint32_t id, const char16_t* caption, std::int32_t width, std::int32_t height,
                  const std::vector<ExpectedControl>& expected) {
  sim::DialogTemplate dialog;
  ASSERT_TRUE(sim::GetDialogTemplate(kProgram, id, &dialog));
  EXPECT_EQ(dialog.caption, caption);
  EXPECT_EQ(dialog.width, width);
  EXPECT_EQ(dialog.height, height);
  EXPECT_EQ(dialog.fontName, u"Times New Roman");
  EXPECT_EQ(dialog.fontSize, 8);
  // The counts must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(dialog.controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedControl& e = expected[i];
    const sim::ControlTemplate& c = dialog.controls[i];
    SCOPED_TRACE(std::to_string(id) + " control " + std::to_string(i));
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.id, e.id);
    // An icon's text is not compared; the About test checks which icon it shows through iconId.
    if (e.kind != sim::ControlKind::Icon) {
      EXPECT_EQ(c.text, e.text);
    }
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.width, e.width);
    EXPECT_EQ(c.height, e.height);
    // Only the listed bits are compared, and extra ones pass. A check box row asks for 0x3 and
    // 0x10000, so the style must contain 0x50010003.
    EXPECT_EQ(c.style & (e.style | kChild | kVisible), e.style | kChild | kVisible);
    // A row with 0 here accepts whatever extended style the control has.
    EXPECT_EQ(c.exStyle & e.exStyle, e.exStyle);
  }
}

TEST_F(ResourcesTest, SettingsPageTemplate) {
  using K = sim::ControlKind;
  ExpectDialog(IDD_SETTINGS, u"Settings", 160, 140,
               {
                   {K::CheckBox, 1000, u"Enable Keyboard ", 9, 10, 70, 10, kAutoCheckBox | kTabStop, 0},
                   {K::CheckBox, 1001, u"Enable Sound", 96, 10, 63, 10, kAutoCheckBox | kTabStop, 0},
                   {K::Label, -1, u"Key Repeat Rate:", 6, 34, 62, 8, 0, 0},
                   {K::Label, 1006, u"", 107, 35, 23, 8, 0x2 /* right-aligned */, 0},
                   {K::Label, -1, u"ms", 139, 37, 11, 8, 0, 0},
                   {K::Label, -1, u"Fast", 9, 50, 14, 8, 0, 0},
                   {K::Trackbar, 1003, u"", 27, 48, 104, 15, kNoTicks | kBorder | kTabStop, kClientEdge},
                   {K::Label, -1, u"Slow", 133, 51, 19, 8, 0, 0},
                   {K::Label, -1, u"Test here :", 10, 73, 149, 8, 0, 0},
                   {K::Edit, 1004, u"", 8, 88, 145, 50, kEditStyles | kBorder | kTabStop, 0},
               });
  sim::DialogTemplate dialog;
  ASSERT_TRUE(sim::GetDialogTemplate(kProgram, IDD_SETTINGS, &dialog));
  // Control 6, counted from 0, is the trackbar row of the table above.
  EXPECT_EQ(dialog.controls[6].className, u"msctls_trackbar32");
  EXPECT_EQ(dialog.controls[6].style & 0x1, 0u) << "horizontal";
}

TEST_F(ResourcesTest, AboutPageTemplate) {
  using K = sim::ControlKind;
  ExpectDialog(IDD_ABOUT, u"About", 160, 138,
               {
                   {K::Icon, -1, u"", 33, 14, 20, 20, 0, 0},
                   {K::Label, -1, u"Arvo Nimbra Keyboard", 61, 13, 78, 8, 0x1 /* centred */, 0},
                   {K::Label, -1, u"Version 1.27", 66, 23, 70, 8, 0x1, 0},
                   {K::Label, -1, u"(c) 2026 Arvo Devices. All rights reserved.", 2, 55, 156, 8, 0x1, 0},
                   {K::Label, -1, u"For use with the Nimbra keyboard.", 2, 66, 156, 8, 0x1, 0},
               });
  sim::DialogTemplate dialog;
  ASSERT_TRUE(sim::GetDialogTemplate(kProgram, IDD_ABOUT, &dialog));
  EXPECT_EQ(dialog.controls[0].iconId, static_cast<std::uint32_t>(IDR_MAINFRAME));
}

TEST_F(ResourcesTest, ProductNameAndIcon) {
  std::u16string name;
  ASSERT_TRUE(sim::GetStringResource(kProgram, IDS_PRODUCT_NAME, &name));
  EXPECT_EQ(name, kProductName);
  EXPECT_TRUE(sim::HasIconResource(kProgram, IDR_MAINFRAME));
  EXPECT_EQ(SimErrors(), "") << "the script parsed cleanly";
}

// A tap on the About tab makes its page from dialog 131 and shows it.
TEST_F(ResourcesTest, AboutTabOpensTheAboutPage) {
  StartSettingsProgram();
  // The limit is a point in simulated time, not a duration; it serves here because the program
  // starts at the beginning of the run.
  ASSERT_TRUE(sim::RunUntilCondition(SheetShown, 3000));
  ASSERT_TRUE(sim::SelectSheetTab(SheetWindow(), 1));
  sim::RunFor(50);
  // Asked for after the tap, since the tap is what makes the page.
  const plat::Window about = plat::PropertySheetGetPage(SheetWindow(), 1);
  ASSERT_NE(about, plat::kNoWindow);
  EXPECT_EQ(sim::SheetCurrentTab(SheetWindow()), 1);
  EXPECT_TRUE(sim::WindowVisible(about));
  EXPECT_FALSE(sim::WindowVisible(SettingsPage()));
  EXPECT_EQ(SimErrors(), "");
}

}  // namespace
