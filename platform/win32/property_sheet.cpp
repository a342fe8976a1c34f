// The modal property sheet of the common controls, with pages from the caller's dialog resources.
//
// The sheet is the desktop's standard one with OK and Cancel; the handheld's sheet has no Apply button,
// so neither has this one. PropertySheetW runs the modal loop itself and returns once the sheet window is
// gone; hiding the sheet (the settings program hides it while it types in the background) does not end
// that loop, and the quit message ends it and is posted again for the program's own loop. The caller's
// onSheetCreated runs from the sheet's initialisation callback: the sheet window exists and is not shown
// yet, its pages may not exist yet (under Wine the start page is made after it), and the sheet's own
// initialisation message is already being handled, so a subclass set there sees the messages after it.
//
// The result is taken from what ended the sheet: the OK command (the button, or PSM_PRESSBUTTON) that
// reached the sheet's standard handling gives ID_OK; Cancel, the close box and an ending without either
// give ID_CANCEL. The system's own return value says only whether a page reported a change, which is not
// the same question. (An OK that a page refuses, followed by an ending without Cancel, still counts as OK.)
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/tls_slot.h"
#include "platform/win32/win32_cast.h"

namespace plat {

namespace {

constexpr std::uint32_t kMaxPages = 16;
constexpr UINT_PTR kResultSubclass = 0x4E43;  // any id unique among this backend's subclasses

struct RunningSheet {
  const PropertySheetDesc* desc;
  std::intptr_t result;
};

// The sheet's initialisation callback carries no caller data; the sheet being started on this thread is
// found in a thread-local slot. (The system's slot rather than thread_local, whose emulation would bring
// a threads library into every program.) A page may start a further sheet, so the outer one is put back
// afterwards.
win32::TlsSlot g_slot;

RunningSheet* Starting() {
  return static_cast<RunningSheet*>(TlsGetValue(g_slot.index));
}
void SetStarting(RunningSheet* running) {
  TlsSetValue(g_slot.index, running);
}

LRESULT CALLBACK ResultProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR data) {
  auto* running = reinterpret_cast<RunningSheet*>(data);
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) running->result = ID_OK;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) running->result = ID_CANCEL;
  if (message == PSM_PRESSBUTTON && wParam == PSBTN_OK) running->result = ID_OK;
  if (message == PSM_PRESSBUTTON && wParam == PSBTN_CANCEL) running->result = ID_CANCEL;
  if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE))
    running->result = ID_CANCEL;
  if (message == WM_NCDESTROY) RemoveWindowSubclass(sheet, ResultProc, kResultSubclass);
  return DefSubclassProc(sheet, message, wParam, lParam);
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
  RunningSheet* running = message == PSCB_INITIALIZED ? Starting() : nullptr;
  if (running != nullptr) {
    SetStarting(nullptr);
    SetWindowSubclass(sheet, ResultProc, kResultSubclass, reinterpret_cast<DWORD_PTR>(running));
    if (running->desc->onSheetCreated != nullptr) {
      running->desc->onSheetCreated(win32::FromHwnd(sheet), running->desc->context);
    }
  }
  return 0;
}

}  // namespace

std::intptr_t PropertySheetModal(const PropertySheetDesc* desc) {
  if (desc == nullptr || desc->pages == nullptr || desc->pageCount == 0 || desc->pageCount > kMaxPages ||
      desc->startPage >= desc->pageCount || !g_slot.Ready()) {
    return -1;
  }
  win32::EnsureCommonControls();
  PROPSHEETPAGEW pages[kMaxPages] = {};
  for (std::uint32_t i = 0; i < desc->pageCount; ++i) {
    const PropertyPageDesc& page = desc->pages[i];
    if (page.proc == nullptr) return -1;
    pages[i].dwSize = sizeof pages[i];
    pages[i].dwFlags = page.caption != nullptr ? PSP_USETITLE : PSP_DEFAULT;
    pages[i].hInstance = win32::Module(desc->instance);
    pages[i].pszTemplate = MAKEINTRESOURCEW(page.dialogId);
    pages[i].pszTitle = win32::Wide(page.caption);
    pages[i].pfnDlgProc = win32::FunctionCast<DLGPROC>(page.proc);
    pages[i].lParam = page.param;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_NOAPPLYNOW;
  header.hwndParent = win32::Hwnd(desc->parent);
  header.hInstance = win32::Module(desc->instance);
  header.pszCaption = win32::Wide(desc->caption);
  header.nPages = desc->pageCount;
  header.nStartPage = desc->startPage;
  header.ppsp = pages;
  header.pfnCallback = SheetCallback;

  RunningSheet running{desc, ID_CANCEL};
  RunningSheet* outer = Starting();
  SetStarting(&running);
  const INT_PTR shown = PropertySheetW(&header);
  SetStarting(outer);
  return shown == -1 ? -1 : running.result;
}

Window PropertySheetGetPage(Window sheet, std::uint32_t index) {
  return win32::FromHwnd(reinterpret_cast<HWND>(SendMessageW(win32::Hwnd(sheet), PSM_INDEXTOHWND, index, 0)));
}

}  // namespace plat
