// Private to the Windows backend: the system headers, with every macro taken away whose name is also the
// name of a plat:: operation. windows.h spells CreateWindow, SendMessage, RegOpenKey, ... as macros for
// their ...W functions; left in place they would rename the plat:: declarations that follow. Every backend
// source includes this first, then platform/platform.h, and calls the explicit ...W functions. (The
// helper macros of commctrl.h that expand to SendMessage, PropSheet_GetTabControl for example, are gone
// with it: send their messages with SendMessageW.)
#pragma once

// windows.h first: the other two build on its types.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#undef CallWindowProc
#undef CreateWindow
#undef DefWindowProc
#undef DeleteFile
#undef DialogBox
#undef DispatchMessage
#undef FindWindow
#undef GetDlgItemText
#undef GetMessage
#undef GetWindowText
#undef LoadLibrary
#undef MessageBox
#undef PostMessage
#undef RegCreateKey
#undef RegDeleteKey
#undef RegOpenKey
#undef SendMessage
#undef SetDlgItemText
#undef SetWindowText
#undef ShellExecute
#undef TranslateAccelerator
