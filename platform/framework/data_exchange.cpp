#include "platform/framework/data_exchange.h"

#include "platform/framework/wnd.h"

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd == plat::kNoWindow) {
    control.Attach(dx->m_pDlgWnd->GetDlgItem(id));
  }
}
