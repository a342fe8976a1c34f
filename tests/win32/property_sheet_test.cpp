// The modal property sheet of the common controls with pages from dialog resources: the creation hook,
// tabs and pages, a sheet that hides itself and keeps its modal loop, the result, and the quit message.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cwchar>

#include "tests/win32/check.h"
#include "tests/win32/test_resource_ids.h"
#include "tests/win32/test_window.h"
#include "tests/win32/tests.h"

namespace {

// Runs real modal sheets and drives them from inside, since the test is blocked until the sheet
// closes. RunSheet clears g_sheet and passes it as the context; the creation hook records the new
// sheet's state, subclasses it and posts the message that starts the scenario. The modal loop then
// delivers that message, in two scenarios to ProbingSheetProc's own handling. What was seen stays
// in g_sheet for the checks made after the sheet has returned.
constexpr std::uint32_t kHideYourself = plat::MSG_USER + 5;
constexpr std::uint32_t kInspectAndCancel = plat::MSG_USER + 6;
constexpr std::uintptr_t kReappearTimer = 6;

// What one run observed. Most defaults are the failing answer, such as visibleWhenCreated = true,
// so a hook that never ran cannot pass CheckCreation. stayedHidden starts as passing and counts
// only together with hiddenTicks.
struct SheetSeen {
  plat::Window sheet = plat::kNoWindow;
  bool contextArrived = false;
  bool visibleWhenCreated = true;
  bool captionRight = false;
  int tabs = 0;
  wchar_t firstTab[32] = {};
  wchar_t secondTab[32] = {};
  std::uint32_t startPage = 0;
  bool startPageShown = false;
  bool noSuchPage = false;
  int hiddenTicks = 0;
  bool stayedHidden = true;
  int pageInits = 0;
};
SheetSeen g_sheet;
// The procedure that the latest sheet had before subclassing; ProbingSheetProc hands on to it
// whatever it doesn't handle itself.
plat::WindowProc g_sheetProc = nullptr;

std::intptr_t PageProc(plat::Window, std::uint32_t message, plat::WParam, plat::LParam) {
  if (message == plat::MSG_INITDIALOG) ++g_sheet.pageInits;
  return 0;
}

// Once the sheet runs, its start page exists and is the selected one.
void InspectPages(plat::Window sheet) {
  const plat::Window page = plat::PropertySheetGetPage(sheet, g_sheet.startPage);
  const auto selected =
      static_cast<plat::Window>(SendMessageW(reinterpret_cast<HWND>(sheet), PSM_GETCURRENTPAGEHWND, 0, 0));
  // The test against kNoWindow matters: two missing pages would otherwise compare equal.
  g_sheet.startPageShown = page != plat::kNoWindow && page == selected;
  g_sheet.noSuchPage = plat::PropertySheetGetPage(sheet, 5) == plat::kNoWindow;
}

// The sheet as the settings program subclasses it: on request it hides itself and starts a timer; the
// timer shows it again after a few ticks and presses OK.
plat::LResult ProbingSheetProc(plat::Window sheet, std::uint32_t message, plat::WParam wParam,
                               plat::LParam lParam) {
  if (message == kInspectAndCancel) {
    InspectPages(sheet);
    // Posted, not sent, so this handler returns before the sheet starts to close.
    plat::PostMessage(sheet, plat::MSG_COMMAND, plat::ID_CANCEL, 0);
    return 0;
  }
  if (message == kHideYourself) {
    InspectPages(sheet);
    plat::ShowWindow(sheet, plat::SHOW_HIDE);
    plat::SetTimer(sheet, kReappearTimer, 30);
    return 0;
  }
  if (message == plat::MSG_TIMER && wParam == kReappearTimer) {
    // Checked before the third tick shows the sheet, so all three ticks must find it hidden.
    if (plat::IsWindowVisible(sheet)) g_sheet.stayedHidden = false;
    if (++g_sheet.hiddenTicks == 3) {
      // The timer stops before the sheet reappears; a later tick would find it visible and clear
      // stayedHidden.
      plat::KillTimer(sheet, kReappearTimer);
      plat::ShowWindow(sheet, plat::SHOW_SHOW);
      plat::PostMessage(sheet, plat::MSG_COMMAND, plat::ID_OK, 0);
    }
    return 0;
  }
  return plat::CallWindowProc(g_sheetProc, sheet, message, wParam, lParam);
}

// `out` must have room for 32 characters, as the tab fields of SheetSeen do.
void TabText(HWND tabs, int index, wchar_t* out) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = out;
  item.cchTextMax = 32;
  SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
}

// Shared by every creation hook and called first in each: the messages they post afterwards rely
// on the subclassing done at its end.
void InspectNewSheet(plat::Window sheet, void* context) {
  g_sheet.sheet = sheet;
  g_sheet.contextArrived = context == &g_sheet;
  g_sheet.visibleWhenCreated = plat::IsWindowVisible(sheet);
  plat::Char caption[64];
  plat::GetWindowText(sheet, caption, 64);
  g_sheet.captionRight = std::wcscmp(reinterpret_cast<wchar_t*>(caption), L"Arvo Nimbra Keyboard") == 0;
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(reinterpret_cast<HWND>(sheet), PSM_GETTABCONTROL, 0, 0));
  g_sheet.tabs = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  TabText(tabs, 0, g_sheet.firstTab);
  TabText(tabs, 1, g_sheet.secondTab);
  g_sheetProc = plat::SubclassWindow(sheet, ProbingSheetProc);
}

void OnCreatedHideAndReturn(plat::Window sheet, void* context) {
  InspectNewSheet(sheet, context);
  plat::PostMessage(sheet, kHideYourself, 0, 0);
}

void OnCreatedCancel(plat::Window sheet, void* context) {
  InspectNewSheet(sheet, context);
  plat::PostMessage(sheet, kInspectAndCancel, 0, 0);
}

// Unlike the two hooks above, this one never leads to InspectPages, so the page results keep their
// defaults.
void OnCreatedPressOk(plat::Window sheet, void* context) {
  InspectNewSheet(sheet, context);
  PostMessageW(reinterpret_cast<HWND>(sheet), PSM_PRESSBUTTON, PSBTN_OK, 0);
}

void OnCreatedPressCancel(plat::Window sheet, void* context) {
  InspectNewSheet(sheet, context);
  PostMessageW(reinterpret_cast<HWND>(sheet), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

void OnCreatedCloseBox(plat::Window sheet, void* context) {
  InspectNewSheet(sheet, context);
  PostMessageW(reinterpret_cast<HWND>(sheet), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The quit message is already waiting when the sheet's modal loop starts to take messages.
void OnCreatedQuit(plat::Window sheet, void* context) {
  InspectNewSheet(sheet, context);
  plat::PostQuitMessage(0);
}

// The order gives the page indices: 0 is Settings, 1 is About. CheckCreation expects the tabs in
// the same order.
const plat::PropertyPageDesc kPages[] = {
    {IDD_TEST_PAGE_SETTINGS, u"Settings", PageProc, 0},
    {IDD_TEST_PAGE_ABOUT, u"About", PageProc, 0},
};

// Blocks until the sheet is closed and returns its result. The reset comes first, as InspectPages
// reads startPage from g_sheet while the sheet runs.
std::intptr_t RunSheet(std::uint32_t startPage, void (*onCreated)(plat::Window, void*)) {
  g_sheet = SheetSeen{};
  g_sheet.startPage = startPage;
  plat::PropertySheetDesc desc{};
  desc.instance = plat::GetModuleInstance();
  desc.caption = u"Arvo Nimbra Keyboard";
  desc.startPage = startPage;
  desc.pages = kPages;
  desc.pageCount = 2;
  desc.onSheetCreated = onCreated;
  desc.context = &g_sheet;
  return plat::PropertySheetModal(&desc);
}

// Valid only after a run whose hook posted kHideYourself or kInspectAndCancel, since the last two
// checks need InspectPages.
void CheckCreation() {
  CHECK(g_sheet.sheet != plat::kNoWindow);
  CHECK(g_sheet.contextArrived);
  CHECK(!g_sheet.visibleWhenCreated);
  CHECK(g_sheet.captionRight);
  CHECK_EQ(g_sheet.tabs, 2);
  CHECK(std::wcscmp(g_sheet.firstTab, L"Settings") == 0);
  CHECK(std::wcscmp(g_sheet.secondTab, L"About") == 0);
  CHECK(g_sheet.startPageShown);
  CHECK(g_sheet.noSuchPage);
}

void HiddenSheetKeepsRunning() {
  const std::intptr_t result = RunSheet(0, OnCreatedHideAndReturn);
  CheckCreation();
  // Three ticks show that timer messages were still dispatched while the sheet was hidden.
  CHECK_EQ(g_sheet.hiddenTicks, 3);
  CHECK(g_sheet.stayedHidden);
  CHECK_EQ(result, plat::ID_OK);
  CHECK(!IsWindow(reinterpret_cast<HWND>(g_sheet.sheet)));  // gone when the modal run returns
}

void CancelAndStartPage() {
  // Starts on page 1, because page 0 would also be selected if the start page were ignored.
  CHECK_EQ(RunSheet(1, OnCreatedCancel), plat::ID_CANCEL);
  CheckCreation();
}

// Checks the results alone, without CheckCreation, as these hooks skip the page inspection.
void ButtonsPressedByMessage() {
  CHECK_EQ(RunSheet(0, OnCreatedPressOk), plat::ID_OK);
  CHECK_EQ(RunSheet(0, OnCreatedPressCancel), plat::ID_CANCEL);
  CHECK_EQ(RunSheet(0, OnCreatedCloseBox), plat::ID_CANCEL);
}

// The quit message ends the sheet's loop and is passed on, so the program's own loop ends too.
void QuitMessageEndsSheet() {
  CHECK_EQ(RunSheet(0, OnCreatedQuit), plat::ID_CANCEL);
  MSG quit;
  // Taking the message out also keeps it from ending a message loop in a later test.
  CHECK(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE);
  testwin::Pump(20);
}

void BadSheetDescriptions() {
  plat::PropertySheetDesc desc{};
  desc.instance = plat::GetModuleInstance();
  desc.pages = kPages;
  CHECK_EQ(plat::PropertySheetModal(nullptr), -1);
  CHECK_EQ(plat::PropertySheetModal(&desc), -1);  // no pages
  desc.pageCount = 2;
  // With two pages the valid start pages are 0 and 1, so 2 is the first one out of range.
  desc.startPage = 2;
  CHECK_EQ(plat::PropertySheetModal(&desc), -1);
  CHECK(plat::PropertySheetGetPage(plat::kNoWindow, 0) == plat::kNoWindow);
}

}  // namespace

void RunPropertySheetTests() {
  check::Group("a sheet hidden by its owner keeps its modal loop; OK gives ID_OK", HiddenSheetKeepsRunning);
  check::Group("Cancel gives ID_CANCEL; the start page is selected", CancelAndStartPage);
  check::Group("OK, Cancel and the close box by message give their results", ButtonsPressedByMessage);
  check::Group("the quit message ends the sheet and is passed on", QuitMessageEndsSheet);
  check::Group("a sheet without pages or with a start page out of range fails", BadSheetDescriptions);
}
