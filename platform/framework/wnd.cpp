#include "platform/framework/wnd.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// Windows whose messages reach an object. The settings program has a handful at a time.
struct RoutedWindow {
  plat::Window window;
  CWnd* object;
};
constexpr int kMaxRoutedWindows = 32;
RoutedWindow g_routedWindows[kMaxRoutedWindows];

// The object whose window is being created: it takes the window's first message.
CWnd* g_pWndBeingCreated = nullptr;

// The message being handled, for Default(). It is kept here rather than in the object: handling a message
// can destroy the window and so delete its object (a frame that closes) before the handling returns.
struct CurrentMessage {
  std::uint32_t message = 0;
  plat::WParam wParam = 0;
  plat::LParam lParam = 0;
};
thread_local CurrentMessage t_current;

void Unroute(plat::Window window) {
  for (RoutedWindow& entry : g_routedWindows) {
    if (entry.window == window) {
      entry = {};
    }
  }
}

}  // namespace

CWnd::~CWnd() {
  if (m_hWnd != plat::kNoWindow && FromHandlePermanent(m_hWnd) == this) {
    Unroute(m_hWnd);
  }
}

CWnd* CWnd::FromHandlePermanent(plat::Window window) {
  if (window == plat::kNoWindow) {
    return nullptr;
  }
  for (const RoutedWindow& entry : g_routedWindows) {
    if (entry.window == window) {
      return entry.object;
    }
  }
  return nullptr;
}

void CWnd::AttachRouted(plat::Window window) {
  m_hWnd = window;
  Unroute(window);  // a stale binding of a window handle used again
  for (RoutedWindow& entry : g_routedWindows) {
    if (entry.window == plat::kNoWindow) {
      entry = {window, this};
      return;
    }
  }
}

plat::Window CWnd::Detach() {
  const plat::Window window = m_hWnd;
  if (FromHandlePermanent(window) == this) {
    Unroute(window);
  }
  m_hWnd = plat::kNoWindow;
  return window;
}

bool CWnd::PreCreateWindow(CreateStruct&) {
  return true;
}

bool CWnd::CreateEx(CreateStruct& cs) {
  if (!PreCreateWindow(cs)) {
    return false;
  }
  g_pWndBeingCreated = this;
  const plat::Window window =
      plat::CreateWindow(cs.exStyle, cs.className, cs.title, cs.style, cs.x, cs.y, cs.width, cs.height,
                         cs.parent, cs.menu, cs.instance, nullptr);
  if (g_pWndBeingCreated == this) {
    // The window sent nothing during creation: bind it now.
    g_pWndBeingCreated = nullptr;
    if (window != plat::kNoWindow) {
      AttachRouted(window);
    }
  }
  return window != plat::kNoWindow;
}

bool CWnd::SubclassWindow(plat::Window window) {
  AttachRouted(window);
  m_pfnSuper = plat::SubclassWindow(window, &CWnd::RoutedWindowProc);
  return m_pfnSuper != nullptr;
}

plat::LResult CWnd::RoutedWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                                     plat::LParam lParam) {
  CWnd* wnd = FromHandlePermanent(window);
  if (wnd == nullptr && g_pWndBeingCreated != nullptr) {
    wnd = g_pWndBeingCreated;
    g_pWndBeingCreated = nullptr;
    wnd->AttachRouted(window);
  }
  if (wnd == nullptr) {
    return plat::DefWindowProc(window, message, wParam, lParam);
  }
  const plat::LResult result = wnd->RouteMessage(message, wParam, lParam);
  if (message == plat::MSG_DESTROY) {
    wnd->FinishDestroy();
  }
  return result;
}

plat::LResult CWnd::RouteMessage(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  const CurrentMessage outer = t_current;
  t_current = {message, wParam, lParam};
  const plat::LResult result = WindowProc(message, wParam, lParam);
  t_current = outer;
  return result;
}

void CWnd::FinishDestroy() {
  if (m_pfnSuper != nullptr) {
    // Whatever the window still receives goes straight to the procedure that it had before.
    plat::SubclassWindow(m_hWnd, m_pfnSuper);
    m_pfnSuper = nullptr;
  }
  Detach();
  PostDestroy();
}

plat::LResult CWnd::WindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  plat::LResult result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) {
    result = DefWindowProc(message, wParam, lParam);
  }
  return result;
}

bool CWnd::OnWndMsg(std::uint32_t message, plat::WParam wParam, plat::LParam lParam, plat::LResult* result) {
  *result = 0;
  if (message == plat::MSG_COMMAND) {
    return OnCommand(wParam, lParam);
  }
  const MessageMapEntry* entry = FindMessageEntry(message, 0, 0);
  if (entry == nullptr) {
    return false;
  }
  *result = entry->invoke(this, wParam);
  return true;
}

bool CWnd::OnCommand(plat::WParam wParam, plat::LParam) {
  return OnCmdMsg(LowWord(wParam), HighWord(wParam));
}

plat::LResult CWnd::DefWindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (m_pfnSuper != nullptr) {
    return plat::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  }
  return plat::DefWindowProc(m_hWnd, message, wParam, lParam);
}

plat::LResult CWnd::Default() {
  return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

void CWnd::OnTimer(std::uintptr_t) {
  Default();
}
void CWnd::OnClose() {
  Default();
}
void CWnd::OnDestroy() {
  Default();
}
