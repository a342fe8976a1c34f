// Input probe for the end-to-end harness: does injected input reach an edit control of the
// foreground window, within one process and from another one?
//
// Modes:
//   (default)        creates a window with an edit control, brings it to the foreground and feeds it
//                    text by each route a keyboard driver may take, reading the text back after each.
//   --serve MS       creates the window and only serves it for MS ms (or until "quit" on stdin): prints
//                    the text at every change, and the activation and focus changes it goes through.
//                    The target window of tests in which another program (the driver) types.
//   --inject         no window of its own (unless --hidden-window): injects "Hi" with keybd_event and
//                    "é" with SendInput KEYEVENTF_UNICODE into whatever window is in the foreground.
// Options: --title TEXT (window title, default "Nimbra edit probe"), --no-foreground (skip
// SetForegroundWindow), --hidden-window (first create a visible window and hide it at once, as the
// driver does), --wait MS (message pumping after each route, default 300), --activate TITLE (inject
// mode: first bring the window with that title to the foreground from this other process).
//
// Output, one line each:
//   ready                              the window exists (serve mode)
//   foreground yes|no, focus yes|no    after SetForegroundWindow and SetFocus
//   activate yes|no                    (inject mode, --activate) the window is now in the foreground
//   foreground-title "<title>"         (inject mode) the title of the foreground window
//   <route> "<text>" <hex code units>  the edit control's whole text after that route
//   text "<text>" <hex code units>     (serve mode) the text after a change; "final" at the end
//   activate 0|1|2, edit-focus lost|gained   (serve mode) WM_ACTIVATE and the edit's focus changes
// Routes of the default mode, in order: keybd_event ("Hi", Shift around H), SendInput
// KEYEVENTF_UNICODE ("é€1"), posted WM_CHAR to the focus window ("!"), keybd_event Backspace.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "probe_io.h"

namespace {

HWND g_edit;
bool g_serving;

using probe::Say;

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

// Prints a label, the text as UTF-8 in quotes, and its UTF-16 code units in hex.
void ReportText(const char* label, const wchar_t* text, int len) {
  char utf8[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, len, utf8, sizeof utf8 - 1, nullptr, nullptr);
  char hex[512] = {};
  size_t used = 0;
  for (int i = 0; i < len && used + 6 < sizeof hex; ++i)
    used += static_cast<size_t>(snprintf(hex + used, sizeof hex - used, "%s%04x", i ? " " : "", text[i]));
  Say("%s \"%s\" %s\n", label, utf8, hex);
}

void Report(const char* route) {
  wchar_t text[128] = {};
  int len = GetWindowTextW(g_edit, text, 128);
  ReportText(route, text, len);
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

void TypeHi() {
  Key(VK_SHIFT, 0);
  Key('H', 0);
  Key('H', KEYEVENTF_KEYUP);
  Key(VK_SHIFT, KEYEVENTF_KEYUP);
  Key('I', 0);
  Key('I', KEYEVENTF_KEYUP);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE && g_serving) Report("text");
  if (msg == WM_COMMAND && HIWORD(wp) == EN_KILLFOCUS && g_serving) Say("edit-focus lost\n");
  if (msg == WM_COMMAND && HIWORD(wp) == EN_SETFOCUS && g_serving) Say("edit-focus gained\n");
  if (msg == WM_ACTIVATE && g_serving) Say("activate %u\n", static_cast<unsigned>(LOWORD(wp)));
  // As every editor does: the frame hands its focus on to the edit control, so that keys typed after
  // the window is activated again (another program showed a window meanwhile) reach the text.
  if (msg == WM_SETFOCUS && g_edit) {
    SetFocus(g_edit);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Serve mode: "quit" on stdin ends the probe early, after reporting the final text.
DWORD WINAPI CommandThread(LPVOID) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char line[16];
  size_t used = 0;
  for (;;) {
    char c;
    DWORD got = 0;
    if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) return 0;
    if (c != '\n' && used + 1 < sizeof line) {
      line[used++] = c;
      continue;
    }
    line[used] = 0;
    used = 0;
    if (strcmp(line, "quit") == 0) {
      Report("final");
      ExitProcess(0);
    }
  }
}

// A window that shows itself and hides at once, as the driver's hidden window does.
void CreateHiddenWindow(HINSTANCE instance) {
  HWND hidden = CreateWindowExW(0, L"NimbraEditProbe", L"hidden", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  ShowWindow(hidden, SW_HIDE);
  UpdateWindow(hidden);
}

}  // namespace

int main(int argc, char** argv) {
  bool foreground = true;
  bool inject = false;
  bool hiddenWindow = false;
  long serveMs = -1;
  DWORD wait = 300;
  wchar_t title[128] = L"Nimbra edit probe";
  wchar_t activate[128] = L"";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--no-foreground") == 0)
      foreground = false;
    else if (strcmp(argv[i], "--inject") == 0)
      inject = true;
    else if (strcmp(argv[i], "--hidden-window") == 0)
      hiddenWindow = true;
    else if (strcmp(argv[i], "--serve") == 0 && i + 1 < argc)
      serveMs = strtol(argv[++i], nullptr, 10);
    else if (strcmp(argv[i], "--wait") == 0 && i + 1 < argc)
      wait = static_cast<DWORD>(strtoul(argv[++i], nullptr, 10));
    else if (strcmp(argv[i], "--title") == 0 && i + 1 < argc)
      MultiByteToWideChar(CP_UTF8, 0, argv[++i], -1, title, 128);
    else if (strcmp(argv[i], "--activate") == 0 && i + 1 < argc)
      MultiByteToWideChar(CP_UTF8, 0, argv[++i], -1, activate, 128);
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
  if (hiddenWindow) CreateHiddenWindow(instance);

  if (inject) {
    if (activate[0]) {
      HWND target = FindWindowW(nullptr, activate);
      BOOL done = target && SetForegroundWindow(target);
      Pump(wait);
      Say("activate %s\n", done && GetForegroundWindow() == target ? "yes" : "no");
    }
    Pump(wait);
    wchar_t fgTitle[128] = {};
    int len = GetWindowTextW(GetForegroundWindow(), fgTitle, 128);
    ReportText("foreground-title", fgTitle, len);
    TypeHi();
    UnicodeChar(0x00E9);
    Pump(wait);
    return 0;
  }

  HWND frame = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 120,
                               nullptr, nullptr, instance, nullptr);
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

  if (serveMs >= 0) {
    g_serving = true;
    CreateThread(nullptr, 0, CommandThread, nullptr, 0, nullptr);
    Say("ready\n");
    Pump(static_cast<DWORD>(serveMs));
    Report("final");
    return 0;
  }

  TypeHi();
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
