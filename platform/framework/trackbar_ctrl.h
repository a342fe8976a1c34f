// CTrackbarCtrl: a trackbar (slider) control on a dialog page, bound by data exchange.
#pragma once

#include "platform/framework/wnd.h"

class CTrackbarCtrl : public CWnd {
  DECLARE_DYNAMIC(CTrackbarCtrl)

 public:
  void SetRange(int minimum, int maximum, bool redraw = false) const {
    plat::TrackbarSetRange(m_hWnd, redraw, minimum, maximum);
  }
  void SetPos(int position) const { plat::TrackbarSetPos(m_hWnd, true, position); }
  int GetPos() const { return plat::TrackbarGetPos(m_hWnd); }
  void SetPageSize(int pageSize) const { plat::TrackbarSetPageSize(m_hWnd, pageSize); }
};
