// CMainFrame: the program's main window. It shows nothing; the property sheet is the program's face, and
// the frame carries the product name as its title.
#pragma once

#include "platform/framework/frame_wnd.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  ~CMainFrame() override = default;

 protected:
  CMainFrame() = default;
  bool PreCreateWindow(CreateStruct& cs) override;

  DECLARE_MESSAGE_MAP()
};
