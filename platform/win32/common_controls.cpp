#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/common_controls.h"

namespace win32 {

// Registration is idempotent, so racing first callers do no harm.
void EnsureCommonControls() {
  static volatile LONG s_done = 0;
  if (s_done) return;
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  s_done = 1;
}

}  // namespace win32
