/*
 * Titles the main window from the product-name resource before creation, unless the base class
 * refuses the window.
 */
#include "settings/main_frame.h"

#include "settings/resource_ids.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
END_MESSAGE_MAP()

bool CMainFrame::PreCreateWindow(CreateStruct& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) {
    return false;
  }
  cs.title.LoadString(IDS_PRODUCT_NAME);
  return true;
}
