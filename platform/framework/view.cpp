/*
 * Creates a view as a child window of its frame. Create fills a CreateStruct and passes it to
 * CreateEx, which calls PreCreateWindow to register the window class and put its name in the
 * structure before the window is made. RoutedWindowProc then brings the window's messages to the
 * view object.
 */
#include "platform/framework/view.h"

#include "platform/framework/frame_wnd.h"
#include "platform/framework/win_app.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
END_MESSAGE_MAP()

namespace {
constexpr const plat::Char* kViewClassName = u"FrameworkView";
constexpr std::uint32_t kStyleChild = 0x40000000;
}  // namespace

bool CView::PreCreateWindow(CreateStruct& cs) {
  // Registered at every creation: a class that is already there makes the call fail harmlessly.
  plat::WindowClass windowClass{};
  windowClass.windowProc = &CWnd::RoutedWindowProc;
  windowClass.instance = cs.instance;
  windowClass.background = plat::GetStockObject(plat::STOCK_WHITE_BRUSH);
  windowClass.className = kViewClassName;
  plat::RegisterWindowClass(&windowClass);
  cs.className = kViewClassName;
  return true;
}

bool CView::Create(CFrameWnd* frame, std::uint32_t id) {
  CreateStruct cs;
  cs.style = kStyleChild | plat::STYLE_VISIBLE;
  cs.x = 0;
  cs.y = 0;
  // The view starts without any area and shows nothing until it is resized.
  cs.width = 0;
  cs.height = 0;
  // The frame's own window must exist by now, since a child window needs a parent.
  cs.parent = frame->m_hWnd;
  cs.menu = static_cast<plat::Handle>(id);
  cs.instance = GetAppInstance();
  return CreateEx(cs);
}
