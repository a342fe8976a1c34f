/*
 * Collects pages, describes them to the platform and runs the sheet modally. Each tab gets its own
 * dialog procedure, which finds its page by index through s_pModalSheet, so that pointer has to be
 * set before the modal run starts. Pages must be added before DoModal, which fixes their number
 * and order in the descriptors.
 */
#include "platform/framework/property_sheet.h"

#include "platform/framework/win_app.h"

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet* CPropertySheet::s_pModalSheet = nullptr;

// One dialog procedure per tab position. What a page's initialisation message carries differs between
// systems, so a page window is matched to its object by the procedure that the sheet gave its tab.
template <int Index>
std::intptr_t CPropertySheet::PageDialogProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                                             plat::LParam lParam) {
  // The page found here matters for the initialisation message only; for later ones
  // HandlePageMessage finds the object by its window.
  CPropertyPage* page = s_pModalSheet == nullptr ? nullptr : s_pModalSheet->GetPage(Index);
  return CPropertyPage::HandlePageMessage(page, window, message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(std::uint32_t captionId, CWnd* parent, std::uint32_t selectPage)
    : m_pParentWnd(parent), m_nStartPage(selectPage) {
  m_strCaption.LoadString(captionId);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  // A null page, or a ninth one, is ignored and leaves the count unchanged.
  if (page != nullptr && m_nPages < kMaxPages) {
    m_pages[m_nPages++] = page;
  }
}

std::intptr_t CPropertySheet::DoModal() {
  static_assert(kMaxPages == 8, "one page procedure per tab position");
  static constexpr plat::DialogProc kPageProcs[kMaxPages] = {
      &PageDialogProc<0>, &PageDialogProc<1>, &PageDialogProc<2>, &PageDialogProc<3>,
      &PageDialogProc<4>, &PageDialogProc<5>, &PageDialogProc<6>, &PageDialogProc<7>,
  };
  plat::PropertyPageDesc pages[kMaxPages] = {};
  for (int i = 0; i < m_nPages; ++i) {
    CPropertyPage* page = m_pages[i];
    pages[i].dialogId = page->m_nIDTemplate;
    pages[i].caption = page->m_strCaption.IsEmpty() ? nullptr : page->m_strCaption.GetString();
    pages[i].proc = kPageProcs[i];
    pages[i].param = reinterpret_cast<plat::LParam>(page);
  }
  plat::PropertySheetDesc desc{};
  desc.parent = m_pParentWnd == nullptr ? plat::kNoWindow : m_pParentWnd->m_hWnd;
  desc.instance = GetAppInstance();
  desc.caption = m_strCaption;
  desc.startPage = m_nStartPage;
  desc.pages = pages;
  desc.pageCount = static_cast<std::uint32_t>(m_nPages);
  desc.onSheetCreated = &CPropertySheet::OnSheetCreated;
  desc.context = this;
  // A sheet can be run from inside another one's run; the outer sheet becomes current again
  // afterwards.
  CPropertySheet* outer = s_pModalSheet;
  s_pModalSheet = this;
  const std::intptr_t result = plat::PropertySheetModal(&desc);
  s_pModalSheet = outer;
  return result;
}

void CPropertySheet::OnSheetCreated(plat::Window sheet, void* context) {
  auto* self = static_cast<CPropertySheet*>(context);
  // Subclassing comes first because it sets m_hWnd, which an override of OnInitDialog may need.
  self->SubclassWindow(sheet);
  self->OnInitDialog();
}

bool CPropertySheet::OnInitDialog() {
  return true;
}

bool CPropertySheet::OnCommand(plat::WParam wParam, plat::LParam lParam) {
  // False means that the maps left the command, so Default passes it to the procedure the window
  // had before. Returning true afterwards keeps WindowProc from giving it the standard handling a
  // second time.
  if (!CWnd::OnCommand(wParam, lParam)) {
    Default();
  }
  return true;
}
