/*
 * Shows a system message box and returns the pressed button's id untranslated, which the
 * compile-time comparison of constants permits.
 */
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

namespace plat {

static_assert(MSGBOX_OK == MB_OK && ID_OK == IDOK && ID_CANCEL == IDCANCEL);

int MessageBox(Window owner, const Char* text, const Char* caption, std::uint32_t flags) {
  return MessageBoxW(win32::Hwnd(owner), win32::Wide(text), win32::Wide(caption), flags);
}

}  // namespace plat
