// Input probe for the end-to-end harness: does injected input reach an edit control of the
// foreground window? It creates a window with an edit control, brings it to the foreground, and
// feeds it text by each route a keyboard driver may take, reading the text back after each.
//
// Output, one line each:
//   foreground yes|no, focus yes|no     after SetForegroundWindow and SetFocus
//   <route> "<text>" <hex code units>   the edit control's whole text after that route
// Routes, in order: keybd_event ("Hi" with Shift around H), SendInput KEYEVENTF_UNICODE ("é€1"),
// posted WM_CHAR to the focus window ("!"), keybd_event Backspace (removes the "!").
// Options: --no-foreground (skip SetForegroundWindow, to see what depends on it), --wait MS
// (message pumping after each route, default 300).
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND g_edit;

void Say(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
}

// Injected input is delivered through the message queue, so the text is only there after pumping.
void Pump(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

void Report(const char* route) {
  wchar_t text[128] = {};
  int len = GetWindowTextW(g_edit, text, 128);
  char utf8[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, len, utf8, sizeof utf8 - 1, nullptr, nullptr);
  char hex[512] = {};
  size_t used = 0;
  for (int i = 0; i < len && used + 6 < sizeof hex; ++i)
    used += static_cast<size_t>(snprintf(hex + used, sizeof hex - used, "%s%04x", i ? " " : "", text[i]));
  Say("%s \"%s\" %s\n", route, utf8, hex);
}

void Key(BYTE vk, DWORD flags) {
  keybd_event(vk, 0, flags, 0);
}

void UnicodeChar(wchar_t c) {
  INPUT in[2];
  memset(in, 0, sizeof in);
  in[0].type = INPUT_KEYBOARD;
  in[0].ki.wScan = c;
  in[0].ki.dwFlags = KEYEVENTF_UNICODE;
  in[1] = in[0];
  in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  bool foreground = true;
  DWORD wait = 300;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--no-foreground") == 0)
      foreground = false;
    else if (strcmp(argv[i], "--wait") == 0 && i + 1 < argc)
      wait = static_cast<DWORD>(strtoul(argv[++i], nullptr, 10));
    else {
      Say("error usage\n");
      return 2;
    }
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"NimbraEditProbe";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"Nimbra edit probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               10, 10, 400, 120, nullptr, nullptr, instance, nullptr);
  g_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 360,
                           30, frame, nullptr, instance, nullptr);
  if (!frame || !g_edit) {
    Say("error CreateWindow %lu\n", GetLastError());
    return 3;
  }
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);
  if (foreground) SetForegroundWindow(frame);
  SetFocus(g_edit);
  Pump(wait);
  Say("foreground %s\n", GetForegroundWindow() == frame ? "yes" : "no");
  Say("focus %s\n", GetFocus() == g_edit ? "yes" : "no");

  Key(VK_SHIFT, 0);
  Key('H', 0);
  Key('H', KEYEVENTF_KEYUP);
  Key(VK_SHIFT, KEYEVENTF_KEYUP);
  Key('I', 0);
  Key('I', KEYEVENTF_KEYUP);
  Pump(wait);
  Report("keybd_event");

  UnicodeChar(0x00E9);
  UnicodeChar(0x20AC);
  UnicodeChar(L'1');
  Pump(wait);
  Report("sendinput_unicode");

  PostMessageW(GetFocus() ? GetFocus() : g_edit, WM_CHAR, L'!', 1);
  Pump(wait);
  Report("post_wm_char");

  Key(VK_BACK, 0);
  Key(VK_BACK, KEYEVENTF_KEYUP);
  Pump(wait);
  Report("keybd_event_backspace");

  DestroyWindow(frame);
  return 0;
}
