// CPropertySheet: a modal sheet of property pages. The platform builds the sheet window and its tabs; the
// framework subclasses the sheet window as soon as it exists, so that derived sheets see its messages
// before the standard handling does.
#pragma once

#include <cstdint>

#include "platform/framework/property_page.h"
#include "platform/framework/wnd.h"

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  // The sheet with caption string `captionId`, owned by `parent` (or none), showing page `selectPage` first.
  explicit CPropertySheet(std::uint32_t captionId, CWnd* parent = nullptr, std::uint32_t selectPage = 0);
  ~CPropertySheet() override = default;

  // Pages appear as tabs in the order added; the sheet does not own them.
  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return m_nPages; }
  CPropertyPage* GetPage(int index) const {
    return index >= 0 && index < m_nPages ? m_pages[index] : nullptr;
  }

  // Runs the sheet until its window is destroyed: ID_OK or ID_CANCEL, or -1 when it could not be shown.
  std::intptr_t DoModal();

  CString m_strCaption;

 protected:
  // The sheet window exists, before it is shown.
  virtual bool OnInitDialog();
  // The message maps first; every command they leave goes to the standard handling.
  bool OnCommand(plat::WParam wParam, plat::LParam lParam) override;

  DECLARE_MESSAGE_MAP()

 private:
  static void OnSheetCreated(plat::Window sheet, void* context);
  template <int Index>
  static std::intptr_t PageDialogProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                                      plat::LParam lParam);

  static constexpr int kMaxPages = 8;
  static CPropertySheet* s_pModalSheet;  // the sheet whose modal run is going on
  CWnd* m_pParentWnd;
  std::uint32_t m_nStartPage;
  CPropertyPage* m_pages[kMaxPages] = {};
  int m_nPages = 0;
};
