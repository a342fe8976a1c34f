/*
 * Routes a dialog page's messages to its CPropertyPage object and turns the outcome into the
 * dialog procedure's handled result. The initialisation message binds window and object and fills
 * the controls; later messages find the object through that binding. What the maps leave sets
 * m_bDefaultRequested, which HandlePageMessage reports as 0.
 */
#include "platform/framework/property_page.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CWnd)

BEGIN_MESSAGE_MAP(CPropertyPage, CWnd)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage(std::uint32_t templateId, std::uint32_t captionId) : m_nIDTemplate(templateId) {
  if (captionId != 0) {
    m_strCaption.LoadString(captionId);
  }
}

bool CPropertyPage::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool CPropertyPage::UpdateData(bool saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return true;
}

void CPropertyPage::DoDataExchange(CDataExchange*) {}

plat::LResult CPropertyPage::DefWindowProc(std::uint32_t, plat::WParam, plat::LParam) {
  m_bDefaultRequested = true;
  return 0;
}

std::intptr_t CPropertyPage::HandlePageMessage(CPropertyPage* page, plat::Window window,
                                               std::uint32_t message, plat::WParam wParam,
                                               plat::LParam lParam) {
  if (message == plat::MSG_INITDIALOG) {
    if (page == nullptr) {
      return 0;
    }
    page->AttachRouted(window);
    return page->OnInitDialog() ? 1 : 0;
  }
  page = DowncastObject<CPropertyPage>(FromHandlePermanent(window));
  if (page == nullptr) {
    return 0;
  }
  // Handling a message can send this page another one, so the outer run's flag is saved and put
  // back.
  const bool outer = page->m_bDefaultRequested;
  page->m_bDefaultRequested = false;
  page->RouteMessage(message, wParam, lParam);
  const bool handled = !page->m_bDefaultRequested;
  page->m_bDefaultRequested = outer;
  // This comes last because FinishDestroy runs PostDestroy, where an object may delete itself.
  if (message == plat::MSG_DESTROY) {
    page->FinishDestroy();
  }
  return handled ? 1 : 0;
}
