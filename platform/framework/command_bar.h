// CCommandBar: the shell's command bar, a strip at the top of a window for menus and buttons.
#pragma once

#include <cstdint>

#include "platform/framework/wnd.h"

class CCommandBar : public CWnd {
  DECLARE_DYNAMIC(CCommandBar)

 public:
  ~CCommandBar() override;

  // Creates the bar as a child of `parent`; false when it cannot.
  bool CreateEx(CWnd* parent, std::uint32_t controlStyle, std::uint32_t windowStyle, std::uint32_t id);
  // Takes the bar off its window; the object can create it again.
  void DestroyCommandBar();
};
