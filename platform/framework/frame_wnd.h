// CFrameWnd: the program's main window, which holds the view of the open document.
#pragma once

#include "platform/framework/wnd.h"

class CDocument;
class CView;

// What a new frame needs to create its view.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
};

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  ~CFrameWnd() override;

  // Creates the frame window and its view; `resourceId` names its icon. False when either fails.
  bool LoadFrame(std::uint32_t resourceId, std::uint32_t style, CCreateContext* context);
  CView* GetActiveView() const { return m_pView; }

  static constexpr std::uint32_t kViewId = 0xE900;  // the control id of the view in its frame

 protected:
  CFrameWnd() = default;
  bool PreCreateWindow(CreateStruct& cs) override;
  // The frame object lives as long as its window.
  void PostDestroy() override;

  std::uint32_t m_nIDResource = 0;
  CView* m_pView = nullptr;  // owned by the frame

  DECLARE_MESSAGE_MAP()
};
