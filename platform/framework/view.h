// CView: the window that shows a document, a child of its frame. CDC: what a view draws on.
#pragma once

#include "platform/framework/wnd.h"

class CDocument;
class CFrameWnd;

class CDC {
 public:
  plat::Handle m_hDC = 0;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  ~CView() override = default;

  // Creates the view's window as the frame's client; false when it cannot.
  bool Create(CFrameWnd* frame, std::uint32_t id);
  CDocument* GetDocument() const { return m_pDocument; }

  CDocument* m_pDocument = nullptr;

 protected:
  CView() = default;
  bool PreCreateWindow(CreateStruct& cs) override;
  virtual void OnDraw(CDC* dc) = 0;

  DECLARE_MESSAGE_MAP()
};
