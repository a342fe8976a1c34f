#include "platform/framework/frame_wnd.h"

#include "platform/framework/view.h"
#include "platform/framework/win_app.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
END_MESSAGE_MAP()

namespace {
constexpr const plat::Char* kFrameClassName = u"FrameworkFrame";
}

CFrameWnd::~CFrameWnd() {
  delete m_pView;
}

bool CFrameWnd::PreCreateWindow(CreateStruct& cs) {
  // Registered at every creation: a class that is already there makes the call fail harmlessly.
  plat::WindowClass windowClass{};
  windowClass.style = 3;  // redraw on horizontal and vertical size changes
  windowClass.windowProc = &CWnd::RoutedWindowProc;
  windowClass.instance = cs.instance;
  windowClass.icon = plat::LoadIconResource(cs.instance, m_nIDResource);
  windowClass.background = plat::GetStockObject(plat::STOCK_WHITE_BRUSH);
  windowClass.className = kFrameClassName;
  plat::RegisterWindowClass(&windowClass);
  cs.className = kFrameClassName;
  return true;
}

bool CFrameWnd::LoadFrame(std::uint32_t resourceId, std::uint32_t style, CCreateContext* context) {
  m_nIDResource = resourceId;
  CreateStruct cs;
  cs.style = style;
  cs.instance = GetAppInstance();
  if (!CreateEx(cs)) {
    return false;
  }
  if (context == nullptr || context->m_pNewViewClass == nullptr) {
    return true;
  }
  CObject* object = context->m_pNewViewClass->CreateObject();
  m_pView = DowncastObject<CView>(object);
  if (m_pView == nullptr) {
    delete object;
    return false;
  }
  m_pView->m_pDocument = context->m_pCurrentDoc;
  return m_pView->Create(this, kViewId);
}

void CFrameWnd::PostDestroy() {
  CWinApp* app = GetApp();
  if (app != nullptr && app->m_pMainWnd == this) {
    // Without its main window the program has nothing left to show.
    app->m_pMainWnd = nullptr;
    plat::PostQuitMessage(0);
  }
  delete this;
}
