// The trackbar control's messages. The system answers the setters with nothing, so they report whether
// the control exists.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

bool TrackbarSetRange(Window trackbar, bool redraw, int minimum, int maximum) {
  HWND control = win32::Hwnd(trackbar);
  SendMessageW(control, TBM_SETRANGE, redraw, MAKELPARAM(minimum, maximum));
  return IsWindow(control) != FALSE;
}

bool TrackbarSetPos(Window trackbar, bool redraw, int position) {
  HWND control = win32::Hwnd(trackbar);
  SendMessageW(control, TBM_SETPOS, redraw, position);
  return IsWindow(control) != FALSE;
}

int TrackbarGetPos(Window trackbar) {
  return static_cast<int>(SendMessageW(win32::Hwnd(trackbar), TBM_GETPOS, 0, 0));
}

bool TrackbarSetPageSize(Window trackbar, int pageSize) {
  HWND control = win32::Hwnd(trackbar);
  SendMessageW(control, TBM_SETPAGESIZE, 0, pageSize);
  return IsWindow(control) != FALSE;
}

}  // namespace plat
