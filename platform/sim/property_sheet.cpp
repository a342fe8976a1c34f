// The modal property sheet: a sheet window titled with the caption, one tab per page, pages made from their
// dialog templates when first shown, OK and Cancel ending the sheet, other commands passed to the shown page,
// and the quit message ending it as it ends any modal loop.
#include "platform/sim/windowing.h"

namespace sim::detail {

// Runs a property sheet on the calling thread. PropertySheetModal copies the page descriptions
// into a SheetRec, creates the sheet window, has MSG_INITDIALOG show the first page, and stays in
// ModalLoop until the sheet is marked ended or its window is gone. SheetWindowProc turns commands
// into EndSheet or ShowPage. The vectors pages, captions and pageWindows share one index and must
// keep the same length.
constexpr std::uint32_t kWsChild = 0x40000000, kWsPopup = 0x80000000, kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsSysMenu = 0x00080000, kWsDisabled = 0x08000000, kWsVisible = 0x10000000;
constexpr std::uint32_t kDsModalFrame = 0x80;
// Selects a page by index (wParam), as the user's tap on its tab does.
constexpr std::uint32_t kSetCurrentPage = plat::MSG_USER + 101;

void InitDialog(WindowRec* d, plat::LParam initParam);

static WindowRec* CreatePage(WindowRec* sheet, std::uint32_t index) {
  SheetRec& rec = *sheet->sheet;
  // A page made earlier is used again, so it keeps its state when the user switches tabs.
  if (WindowRec* existing = FindWindowRec(rec.pageWindows[index])) return existing;
  const plat::PropertyPageDesc& desc = rec.pages[index];
  ResourceSet* r = ResourcesFor(rec.instance);
  if (!r || !r->dialogs.count(desc.dialogId)) return nullptr;
  // A copy, so that the style change below does not alter the template in the resource set.
  DialogTemplate t = r->dialogs[desc.dialogId];
  // A page is a plain child of the sheet: whatever its template says about caption, frame or being disabled.
  t.style =
      (t.style & ~(kWsCaption | kWsSysMenu | kWsPopup | kWsDisabled | kWsVisible | kDsModalFrame)) | kWsChild;
  WindowRec* page = CreateDialogFromTemplate(t, sheet->handle, 0, desc.proc, true);
  page->sheetOf = sheet->handle;
  page->templateId = desc.dialogId;
  // Stored before InitDialog, so that code run by the page's initialisation can already find the
  // page by its index.
  rec.pageWindows[index] = page->handle;
  InitDialog(page, desc.param);
  return page;
}

static void ShowPage(WindowRec* sheet, std::uint32_t index) {
  SheetRec& rec = *sheet->sheet;
  if (index >= rec.pages.size()) return;
  WindowRec* page = CreatePage(sheet, index);
  // The new page is made before the old one is hidden, so if that fails the current page stays
  // visible.
  if (!page) return;
  if (index != rec.current) {
    if (WindowRec* old = FindWindowRec(rec.pageWindows[rec.current])) old->visible = false;
  }
  rec.current = index;
  page->visible = true;
}

// Only marks the end. PropertySheetModal destroys the window after its loop has seen the flag, so
// the procedure that is running can return first.
static void EndSheet(WindowRec* sheet, std::intptr_t result) {
  sheet->sheet->result = result;
  sheet->sheet->ended = true;
}

plat::LResult SheetWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                              plat::LParam lParam) {
  WindowRec* s = OwnWindow(window);
  if (!s || !s->sheet) return 0;
  switch (message) {
    case plat::MSG_INITDIALOG:
      ShowPage(s, s->sheet->current);
      return 1;
    case plat::MSG_COMMAND: {
      // The low word is the command id: 0x00010005 gives 5. The page receives the whole wParam,
      // high word included.
      std::uint32_t id = static_cast<std::uint32_t>(wParam & 0xFFFF);
      if (id == plat::ID_OK || id == plat::ID_CANCEL) {
        EndSheet(s, id);
        return 0;
      }
      plat::Window page = s->sheet->pageWindows[s->sheet->current];
      return FindWindowRec(page) ? plat::SendMessage(page, message, wParam, lParam) : 0;
    }
    case plat::MSG_CLOSE:
      // Does not go on to DefWindowProc, which would destroy the window instead of ending the
      // sheet with a result.
      EndSheet(s, plat::ID_CANCEL);
      return 0;
    case kSetCurrentPage:
      ShowPage(s, static_cast<std::uint32_t>(wParam));
      return 1;
    case plat::MSG_DESTROY:
      return 0;
    default:
      return plat::DefWindowProc(window, message, wParam, lParam);
  }
}

static WindowRec* SheetWindow(plat::Window sheet) {
  WindowRec* s = FindWindowRec(sheet);
  return (s && s->sheet) ? s : nullptr;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

std::intptr_t PropertySheetModal(const PropertySheetDesc* desc) {
  SwitchPoint();
  if (!desc || !desc->pages || desc->pageCount == 0) return -1;
  ResourceSet* r = ResourcesFor(desc->instance);
  if (!r) return -1;
  auto rec = std::make_unique<SheetRec>();
  for (std::uint32_t i = 0; i < desc->pageCount; ++i) {
    const PropertyPageDesc& page = desc->pages[i];
    // Every template is checked before any window exists, so returning -1 leaves nothing to undo.
    if (!r->dialogs.count(page.dialogId)) return -1;
    rec->pages.push_back(page);
    rec->captions.push_back(page.caption ? Text(page.caption) : r->dialogs[page.dialogId].caption);
    rec->pageWindows.push_back(0);
  }
  rec->instance = desc->instance;
  // A start page out of range falls back to the first: 5 with three pages gives 0.
  rec->current = desc->startPage < desc->pageCount ? desc->startPage : 0;

  Thread* self = Self();
  WindowRec* s = NewWindowRec(WindowKind::Sheet, u"PropertySheet", Text(desc->caption), 0);
  s->owner = desc->parent;
  s->proc = SheetWindowProc;
  s->thread = self;
  s->program = self->program;
  s->style = kWsPopup | kWsCaption | kWsSysMenu;
  s->sheet = std::move(rec);
  Window sheet = s->handle;

  // The callback runs before any page window exists, and it may destroy the sheet, hence the
  // checks of alive below.
  if (desc->onSheetCreated) desc->onSheetCreated(sheet, desc->context);
  WindowRec* parent = OwnWindow(desc->parent);
  // Remembered so that a parent that was already disabled stays disabled afterwards.
  bool parentWasEnabled = parent && parent->enabled;
  if (parent) parent->enabled = false;
  if (s->alive) CallProc(s, MSG_INITDIALOG, 0, 0);
  if (s->alive && !s->sheet->ended) {
    s->visible = true;
    Activate(sheet);
  }
  bool ok = ModalLoop([s] { return !s->alive || s->sheet->ended; }, "the end of a property sheet");
  if (parent && parent->alive && parentWasEnabled) parent->enabled = true;
  // Read before the window is destroyed. A quit message or a stuck wait gives -1 instead of a
  // command id.
  std::intptr_t result = ok ? s->sheet->result : -1;
  if (s->alive) DestroyWindow(sheet);
  return result;
}

// Does not create pages: a valid index whose page has not been shown yet gives kNoWindow.
Window PropertySheetGetPage(Window sheet, std::uint32_t index) {
  SwitchPoint();
  WindowRec* s = SheetWindow(sheet);
  if (!s || index >= s->sheet->pageWindows.size()) return kNoWindow;
  Window page = s->sheet->pageWindows[index];
  return FindWindowRec(page) ? page : kNoWindow;
}

}  // namespace plat

namespace sim {

using namespace detail;

std::vector<std::u16string> SheetTabs(plat::Window sheet) {
  WindowRec* s = SheetWindow(sheet);
  return s ? s->sheet->captions : std::vector<std::u16string>{};
}

int SheetCurrentTab(plat::Window sheet) {
  WindowRec* s = SheetWindow(sheet);
  return s ? static_cast<int>(s->sheet->current) : -1;
}

// Sent as a message so that the page is made on the sheet's own thread. True means that the index
// was valid, not that the page could be made.
bool SelectSheetTab(plat::Window sheet, std::uint32_t index) {
  WindowRec* s = SheetWindow(sheet);
  if (!s || index >= s->sheet->pages.size()) return false;
  plat::SendMessage(sheet, kSetCurrentPage, index, 0);
  return true;
}

}  // namespace sim
