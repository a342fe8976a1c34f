/*
 * Opens a frame with one edit control for tests that send real input, and runs the calling
 * thread's message loop while they wait. Input reaches the edit only as messages are dispatched,
 * so opening, closing and waiting for text all go through the same timed pump. The frame hands any
 * focus it receives on to its child.
 */
#include "tests/win32/test_window.h"

#include <cstdio>
#include <cwchar>

namespace testwin {

namespace {

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) {
    // Null while the frame is being shown, before the edit has been created.
    HWND edit = GetWindow(window, GW_CHILD);
    if (edit != nullptr) SetFocus(edit);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* FrameClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW frameClass{};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    frameClass.lpszClassName = L"NimbraTestFrame";
    RegisterClassW(&frameClass);
    registered = true;
  }
  return L"NimbraTestFrame";
}

}  // namespace

EditWindow OpenEditWindow(const wchar_t* title, DWORD editStyle) {
  EditWindow window;
  window.frame = CreateWindowExW(0, FrameClass(), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window.frame == nullptr) return window;
  window.edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | editStyle, 8, 8, 360,
                                120, window.frame, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(window.frame);
  SetFocus(window.edit);
  Pump(100);
  return window;
}

void Close(EditWindow* window) {
  // Destroying the frame destroys its child edit too.
  if (window->frame != nullptr) DestroyWindow(window->frame);
  *window = EditWindow{};
  Pump(20);
}

void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The signed difference survives the tick count's wrap: with end at 5 and the count at
    // 0xFFFFFFFB, 10 ms are left. Testing after the drain means that even 0 ms handles what is
    // queued.
    const LONG left = static_cast<LONG>(end - GetTickCount());
    if (left <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 10 ? left : 10), QS_ALLINPUT);
  }
}

bool PumpUntilText(HWND edit, const wchar_t* expected, DWORD timeoutMs) {
  const DWORD end = GetTickCount() + timeoutMs;
  wchar_t text[256];
  for (;;) {
    Pump(10);
    // Holds 255 characters at most, so a longer expected text never matches.
    GetWindowTextW(edit, text, 256);
    if (std::wcscmp(text, expected) == 0) {
      Pump(30);  // anything still on its way would show now
      GetWindowTextW(edit, text, 256);
      return std::wcscmp(text, expected) == 0;
    }
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
  }
}

const char* Printable(HWND window) {
  // Shared by all calls: the next one overwrites the text returned before.
  static char out[1024];
  wchar_t text[256];
  GetWindowTextW(window, text, 256);
  std::size_t used = 0;
  // An escape takes six characters, so eight spare leave room for it and the terminator.
  for (const wchar_t* c = text; *c != 0 && used + 8 < sizeof out; ++c) {
    if (*c >= 0x20 && *c < 0x7F) {
      out[used++] = static_cast<char>(*c);
    } else {
      used += static_cast<std::size_t>(std::snprintf(out + used, sizeof out - used, "\\u%04X", *c));
    }
  }
  out[used] = 0;
  return out;
}

}  // namespace testwin
