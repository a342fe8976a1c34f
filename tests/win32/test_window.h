// A top-level test window holding one edit control, brought to the foreground with the keyboard focus in
// the edit, so that input sent to the system lands there; and message pumping for the tests.
#pragma once

#include "platform/win32/win32_system.h"

namespace testwin {

struct EditWindow {
  HWND frame = nullptr;
  HWND edit = nullptr;
};

// Creates the window with the given title and edit styles (ES_MULTILINE, ...), shows it and gives the
// edit the focus. frame is null when the window could not be created.
EditWindow OpenEditWindow(const wchar_t* title, DWORD editStyle);
void Close(EditWindow* window);

// Handles this thread's messages for `ms` milliseconds.
void Pump(DWORD ms);
// Handles messages until the edit holds exactly `expected` or `timeoutMs` passed; true when it does.
bool PumpUntilText(HWND edit, const wchar_t* expected, DWORD timeoutMs);
// The edit's text, for messages (UTF-16 shown as \uXXXX escapes where not printable ASCII).
const char* Printable(HWND window);

}  // namespace testwin
