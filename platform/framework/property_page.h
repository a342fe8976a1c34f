// CPropertyPage: one tab of a property sheet, made from a dialog resource. Its controls are bound by data
// exchange when the page is initialised; its messages go through the message maps, and what the maps do
// not handle is left to the platform's standard dialog handling.
#pragma once

#include <cstdint>

#include "platform/framework/data_exchange.h"
#include "platform/framework/wnd.h"

class CPropertyPage : public CWnd {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  // The page of dialog resource `templateId`; its tab shows the dialog's caption, or string `captionId`.
  explicit CPropertyPage(std::uint32_t templateId, std::uint32_t captionId = 0);
  ~CPropertyPage() override = default;

  // The page's window exists with its controls: binds them. True sends the focus to the default control.
  virtual bool OnInitDialog();
  // Runs the data exchange in one direction; see CDataExchange.
  bool UpdateData(bool saveAndValidate);

  std::uint32_t m_nIDTemplate;
  CString m_strCaption;  // empty: the dialog resource's caption

  // Hands a message of a page window to its object; for the initialisation message, `page` is the object
  // that the window is made for (the sheet knows which, from the page's place among its tabs).
  static std::intptr_t HandlePageMessage(CPropertyPage* page, plat::Window window, std::uint32_t message,
                                         plat::WParam wParam, plat::LParam lParam);

 protected:
  virtual void DoDataExchange(CDataExchange* dx);
  // Leaves the message to the standard dialog handling.
  plat::LResult DefWindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) override;

  DECLARE_MESSAGE_MAP()

 private:
  bool m_bDefaultRequested = false;
};
