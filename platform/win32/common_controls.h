// Private to the Windows backend: the common-control window classes (trackbar, tabs, toolbar) exist only
// after comctl32 has registered them, which it does once per process on request.
#pragma once

namespace win32 {

void EnsureCommonControls();

}  // namespace win32
