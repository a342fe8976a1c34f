// Resource scripts, modal dialogs, controls, property sheets and command bars.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

const char* const kScript = R"rc(
// ids, as a program's header would give them
#define IDS_TITLE 1
#define IDD_ABOUT 103
#define IDD_PAGE 129
#define IDD_OTHER 131
#define IDC_CHECK 1000
#define IDC_SLIDER 1003
#define IDC_EDIT 1004
#define IDC_LABEL 1006
#define IDC_STATIC -1
#define WS_POPUP 0x80000000
#define WS_CAPTION 0x00C00000
#define WS_CHILD 0x40000000
#define WS_DISABLED 0x08000000
#define WS_TABSTOP 0x00010000
#define WS_VISIBLE 0x10000000
#define BS_AUTOCHECKBOX 0x3
#define ES_MULTILINE 0x4
#define TBS_NOTICKS 0x10
#define WS_EX_CLIENTEDGE 0x200

101 ICON "program.ico"

STRINGTABLE
BEGIN
  IDS_TITLE "Arvo ""Nimbra"" Keyboard"
  2, "second"
END

IDD_ABOUT DIALOG 0, 0, 140, 57
STYLE WS_POPUP | WS_CAPTION
CAPTION "About Tolvek"
FONT 8, "System"
BEGIN
  ICON 101, IDC_STATIC, 8, 8, 21, 20
  LTEXT "Tolvek", IDC_STATIC, 36, 8, 96, 8
  PUSHBUTTON "Close", 1, 40, 30, 50, 14
END

IDD_PAGE DIALOGEX 0, 0, 160, 140
STYLE WS_CHILD | WS_DISABLED | WS_CAPTION
CAPTION "Settings"
FONT 8, "Times New Roman", 0, 0, 0x1
BEGIN
  CONTROL "Enable", IDC_CHECK, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 9, 10, 70, 10
  RTEXT "", IDC_LABEL, 107, 35, 23, 8
  CONTROL "", IDC_SLIDER, "msctls_trackbar32", TBS_NOTICKS | WS_TABSTOP, 27, 48, 104, 15, WS_EX_CLIENTEDGE
  EDITTEXT IDC_EDIT, 8, 88, 145, 50, ES_MULTILINE | NOT WS_TABSTOP
END

IDD_OTHER DIALOG DISCARDABLE 0, 0, 160, 138
STYLE WS_CHILD | WS_CAPTION
CAPTION "About"
BEGIN
  CTEXT "Version 1.27", IDC_STATIC, 66, 23, 70, 8
END
)rc";

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::RegisterResourceScript("prog", kScript);
  }
  void TearDown() override {
    for (const auto& e : sim::Errors()) ADD_FAILURE() << e;
  }
};

TEST_F(Dialogs, TheScriptIsReadAsTheResourceCompilerReadsIt) {
  std::u16string s;
  ASSERT_TRUE(sim::GetStringResource("prog", 1, &s));
  EXPECT_EQ(s, u"Arvo \"Nimbra\" Keyboard");
  EXPECT_TRUE(sim::GetStringResource("prog", 2, &s));
  EXPECT_TRUE(sim::HasIconResource("prog", 101));

  sim::DialogTemplate about;
  ASSERT_TRUE(sim::GetDialogTemplate("prog", 103, &about));
  EXPECT_EQ(about.caption, u"About Tolvek");
  EXPECT_EQ(about.fontName, u"System");
  EXPECT_EQ(about.fontSize, 8);
  EXPECT_EQ(about.width, 140);
  EXPECT_EQ(about.style & 0xFFFFFF00u, 0x80C00000u);
  ASSERT_EQ(about.controls.size(), 3u);
  EXPECT_EQ(about.controls[0].kind, sim::ControlKind::Icon);
  EXPECT_EQ(about.controls[0].iconId, 101u);
  EXPECT_EQ(about.controls[0].id, -1);
  EXPECT_EQ(about.controls[1].kind, sim::ControlKind::Label);
  EXPECT_EQ(about.controls[2].kind, sim::ControlKind::Button);

  sim::DialogTemplate page;
  ASSERT_TRUE(sim::GetDialogTemplate("prog", 129, &page));
  ASSERT_EQ(page.controls.size(), 4u);
  const sim::ControlTemplate& check = page.controls[0];
  EXPECT_EQ(check.kind, sim::ControlKind::CheckBox);
  EXPECT_EQ(check.text, u"Enable");
  EXPECT_EQ(check.id, 1000);
  EXPECT_EQ((std::vector<int>{check.x, check.y, check.width, check.height}),
            (std::vector<int>{9, 10, 70, 10}));
  EXPECT_EQ(page.controls[1].style & 0x3u, 0x2u) << "right-aligned label";
  EXPECT_EQ(page.controls[2].kind, sim::ControlKind::Trackbar);
  EXPECT_EQ(page.controls[2].exStyle, 0x200u);
  EXPECT_EQ(page.controls[3].kind, sim::ControlKind::Edit);
  EXPECT_EQ(page.controls[3].style & 0x10004u, 0x4u) << "NOT takes the default tab stop away";
}

TEST_F(Dialogs, ProblemsInAScriptAreReportedWithTheirLine) {
  sim::RegisterResourceScript("bad", "STRINGTABLE\nBEGIN\n  IDS_MISSING \"x\"\nEND\n7 MENU\nBEGIN\nEND\n");
  ASSERT_EQ(sim::Errors().size(), 2u);
  EXPECT_NE(sim::Errors()[0].find("line 3: unknown symbol IDS_MISSING"), std::string::npos)
      << sim::Errors()[0];
  EXPECT_NE(sim::Errors()[1].find("MENU"), std::string::npos);
  sim::Reset();  // the errors were expected
}

std::vector<std::uint32_t> g_dialogMessages;
plat::LParam g_initParam = 0;

std::intptr_t AboutProc(plat::Window d, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  g_dialogMessages.push_back(m);
  if (m == plat::MSG_INITDIALOG) {
    g_initParam = lp;
    plat::ShellInitDialog(d, 13);
    return 1;
  }
  if (m == plat::MSG_COMMAND && (wp & 0xFFFF) == plat::ID_OK) {
    plat::EndDialog(d, 77);
    return 1;
  }
  return 0;
}

TEST_F(Dialogs, AModalDialogRunsUntilEndDialogAndHoldsItsOwner) {
  g_dialogMessages.clear();
  std::intptr_t result = 0;
  plat::Window owner = 0;
  sim::StartProgram("prog", [&](plat::Instance i) {
    plat::WindowClass wc{};
    wc.windowProc = plat::DefWindowProc;
    wc.className = u"OWNER";
    plat::RegisterWindowClass(&wc);
    owner = plat::CreateWindow(0, u"OWNER", u"", 0, 0, 0, 1, 1, 0, 0, i, nullptr);
    result = plat::DialogBox(i, 103, owner, AboutProc, 1234);
    plat::Sleep(1000);
    return 0;
  });
  sim::RunUntil(10);
  const std::u16string caption = u"About Tolvek";
  plat::Window dialog = sim::FindAnyWindow(nullptr, &caption);
  ASSERT_NE(dialog, plat::kNoWindow);
  EXPECT_TRUE(sim::WindowVisible(dialog));
  EXPECT_EQ(plat::GetForegroundWindow(), dialog);
  EXPECT_FALSE(sim::WindowEnabled(owner));
  EXPECT_EQ(g_initParam, 1234);
  EXPECT_EQ(sim::ShellDialogFlags(dialog), 13u);
  EXPECT_EQ(sim::DialogItem(dialog, 1).text, u"Close");

  EXPECT_TRUE(sim::ClickButton(dialog, 1));  // the button's command is ID_OK
  sim::RunUntil(20);
  EXPECT_EQ(result, 77);
  EXPECT_FALSE(sim::WindowExists(dialog));
  EXPECT_TRUE(sim::WindowEnabled(owner));
  EXPECT_EQ(g_dialogMessages.front(), plat::MSG_INITDIALOG);
  EXPECT_EQ(g_dialogMessages.back(), plat::MSG_DESTROY);
  EXPECT_EQ(sim::ShellDialogFlags(dialog), 13u) << "still known after the dialog has gone";
}

// A sheet like the settings program's: two pages, the sheet subclassed when it is created.
struct SheetLog {
  std::vector<std::string> lines;
  plat::Window sheet = 0;
  plat::WindowProc base = nullptr;
} g_log;

plat::LResult SheetSubclass(plat::Window w, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  if (m == plat::MSG_INITDIALOG) {
    plat::LResult r = plat::CallWindowProc(g_log.base, w, m, wp, lp);
    g_log.lines.push_back("sheet init, page 0 " +
                          std::string(plat::PropertySheetGetPage(w, 0) ? "made" : "missing"));
    plat::CreateCommandBar(w, 0x800, 0x50002000, plat::COMMANDBAR_ID);
    return r;
  }
  if (m == plat::MSG_DESTROY) {
    g_log.lines.push_back("sheet destroy");
    plat::PostQuitMessage(0);
  }
  return plat::CallWindowProc(g_log.base, w, m, wp, lp);
}

void OnSheetCreated(plat::Window sheet, void*) {
  g_log.sheet = sheet;
  g_log.base = plat::SubclassWindow(sheet, SheetSubclass);
  g_log.lines.push_back("created, visible " + std::to_string(plat::IsWindowVisible(sheet)));
}

std::intptr_t PageProc(plat::Window d, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  if (m == plat::MSG_INITDIALOG) {
    g_log.lines.push_back("page init " + std::to_string(lp));
    plat::Window slider = plat::GetDlgItem(d, 1003);
    plat::TrackbarSetRange(slider, true, 100, 300);
    plat::TrackbarSetPos(slider, true, 150);
    plat::TrackbarSetPageSize(slider, 20);
    return 1;
  }
  if (m == plat::MSG_COMMAND) {
    g_log.lines.push_back("page command " + std::to_string(wp & 0xFFFF) + " checked " +
                          std::to_string(plat::IsDlgButtonChecked(d, static_cast<int>(wp & 0xFFFF))));
    return 1;
  }
  if (m == plat::MSG_HSCROLL) {
    g_log.lines.push_back("page scroll " +
                          std::to_string(plat::TrackbarGetPos(reinterpret_cast<plat::Window>(lp))));
    return 1;
  }
  return 0;
}

std::intptr_t OtherProc(plat::Window, std::uint32_t m, plat::WParam, plat::LParam lp) {
  if (m == plat::MSG_INITDIALOG) g_log.lines.push_back("other init " + std::to_string(lp));
  return 0;
}

std::intptr_t RunSheet(plat::Instance i) {
  const plat::PropertyPageDesc pages[] = {{129, nullptr, PageProc, 11}, {131, u"About", OtherProc, 22}};
  plat::PropertySheetDesc desc{0, i, u"Arvo Nimbra Keyboard", 0, pages, 2, OnSheetCreated, nullptr};
  std::intptr_t r = plat::PropertySheetModal(&desc);
  g_log.lines.push_back("sheet returned " + std::to_string(r));
  return r;
}

TEST_F(Dialogs, APropertySheetShowsItsPagesAsTabsAndEndsOnOk) {
  g_log = SheetLog{};
  sim::StartProgram("prog", [](plat::Instance i) {
    RunSheet(i);
    plat::Message m;
    while (plat::GetMessage(&m)) plat::DispatchMessage(&m);
    return 0;
  });
  sim::RunUntil(10);
  plat::Window sheet = plat::FindWindow(nullptr, u"Arvo Nimbra Keyboard");
  ASSERT_EQ(sheet, g_log.sheet);
  EXPECT_EQ(sim::SheetTabs(sheet), (std::vector<std::u16string>{u"Settings", u"About"}));
  EXPECT_EQ(sim::SheetCurrentTab(sheet), 0);
  EXPECT_TRUE(sim::WindowVisible(sheet));
  EXPECT_NE(plat::GetDlgItem(sheet, plat::COMMANDBAR_ID), plat::kNoWindow);
  EXPECT_EQ(sim::Control(plat::GetDlgItem(sheet, plat::COMMANDBAR_ID)).controlStyle, 0x800u);
  plat::Window page = plat::PropertySheetGetPage(sheet, 0);
  ASSERT_NE(page, plat::kNoWindow);
  EXPECT_TRUE(sim::WindowEnabled(page)) << "a page is enabled whatever its template says";
  EXPECT_EQ(plat::PropertySheetGetPage(sheet, 1), plat::kNoWindow) << "made when first shown";

  sim::ControlInfo slider = sim::DialogItem(page, 1003);
  EXPECT_EQ((std::vector<int>{slider.rangeMin, slider.rangeMax, slider.position, slider.pageSize}),
            (std::vector<int>{100, 300, 150, 20}));
  EXPECT_TRUE(sim::ClickButton(page, 1000));
  EXPECT_TRUE(sim::MoveTrackbar(plat::GetDlgItem(page, 1003), 400));
  EXPECT_EQ(sim::DialogItem(page, 1003).position, 300);
  plat::EnableWindow(plat::GetDlgItem(page, 1000), false);
  EXPECT_FALSE(sim::ClickButton(page, 1000)) << "a disabled box cannot be clicked";

  EXPECT_TRUE(sim::SelectSheetTab(sheet, 1));
  EXPECT_FALSE(sim::WindowVisible(page));
  EXPECT_TRUE(sim::WindowVisible(plat::PropertySheetGetPage(sheet, 1)));

  plat::PostMessage(sheet, plat::MSG_COMMAND, plat::ID_OK, 0);
  sim::RunUntil(20);
  EXPECT_FALSE(sim::WindowExists(sheet));
  EXPECT_EQ(g_log.lines,
            (std::vector<std::string>{"created, visible 0", "page init 11", "sheet init, page 0 made",
                                      "page command 1000 checked 1", "page scroll 300", "page scroll 300",
                                      "other init 22", "sheet destroy", "sheet returned 1"}));
}

TEST_F(Dialogs, TheQuitMessageEndsASheetAndGoesOnToTheOuterLoop) {
  g_log = SheetLog{};
  int outerQuit = -1;
  sim::StartProgram("prog", [&outerQuit](plat::Instance i) {
    RunSheet(i);
    plat::Message m;
    while (plat::GetMessage(&m)) plat::DispatchMessage(&m);
    outerQuit = static_cast<int>(m.wParam);
    return 0;
  });
  sim::RunUntil(10);
  // Another program sends the destroy message: the sheet's handler posts the quit message.
  plat::SendMessage(g_log.sheet, plat::MSG_DESTROY, 0, 0);
  sim::RunUntil(20);
  EXPECT_FALSE(sim::WindowExists(g_log.sheet));
  EXPECT_EQ(outerQuit, 0);
  EXPECT_EQ(g_log.lines.back(), "sheet returned -1");
}

}  // namespace
