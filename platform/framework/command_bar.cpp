#include "platform/framework/command_bar.h"

IMPLEMENT_DYNAMIC(CCommandBar, CWnd)

CCommandBar::~CCommandBar() {
  DestroyCommandBar();
}

bool CCommandBar::CreateEx(CWnd* parent, std::uint32_t controlStyle, std::uint32_t windowStyle,
                           std::uint32_t id) {
  DestroyCommandBar();
  Attach(plat::CreateCommandBar(parent->m_hWnd, controlStyle, windowStyle, id));
  return m_hWnd != plat::kNoWindow;
}

void CCommandBar::DestroyCommandBar() {
  if (m_hWnd != plat::kNoWindow) {
    plat::DestroyCommandBar(Detach());
  }
}
