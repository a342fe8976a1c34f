// Target window of the end-to-end tests and the demo: a top-level window with a multi-line edit control
// (Enter makes a new line, as in a notes program) into which another program, the driver, types.
//
//   nimbra_text_target.exe [--title TEXT] [--font POINTS] [--size W H] [--at X Y] [--seconds S] [--echo]
//                          [--stamp-keys]
//
// Output, one line each:
//   ready                          the window is shown, in the foreground, its edit control focused
//   change <length> <unix-us>      the edit control's text changed (EN_CHANGE) to that many code units;
//                                  with --echo the text follows, quoted as below
//   key <vk-hex> <unix-us>         with --stamp-keys: the window's thread took a key press (WM_KEYDOWN)
//                                  from its queue, before the edit control has handled it
//   activate <0|1|2>               WM_ACTIVATE of the window (diagnostics: another program took it)
//   text "<text>"                  answer to "text": the whole text, UTF-8, \r \n \t \\ \" escaped
//   foreground <yes|no> focus <yes|no>   answer to "state"
//   rect <x> <y> <w> <h>           answer to "rect": the window on the screen
//   cleared                        answer to "clear"
//   front <yes|no>                 answer to "front": the window brought to the foreground again
// Stdin commands, one a line: text, state, rect, clear, front, quit. The window is served by a blocking
// message loop, so a character is handled as soon as it is in the queue (the latency figures depend on it),
// and commands are carried out on the window's own thread, in order with the typed input.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "probe_io.h"

namespace {

constexpr UINT kAskText = WM_APP + 1;
constexpr UINT kAskState = WM_APP + 2;
constexpr UINT kAskRect = WM_APP + 3;
constexpr UINT kAskClear = WM_APP + 4;
constexpr UINT kAskFront = WM_APP + 5;

HWND g_frame;
HWND g_edit;
bool g_echo;
bool g_stampKeys;
bool g_clearing;

// One write per line, however long the text (the measurements type hundreds of characters).
void ReportText(const char* label) {
  static wchar_t text[8192];
  static char line[8192 * 4 + 128];
  const int length = GetWindowTextW(g_edit, text, 8192);
  const size_t used = static_cast<size_t>(snprintf(line, 128, "%s ", label));
  const size_t quoted = probe::Quote(text, length, line + used, sizeof line - used - 1);
  line[used + quoted] = '\n';
  probe::Write(line, used + quoted + 1);
}

void ReportChange() {
  const unsigned long long now = probe::UnixMicros();
  const int length = GetWindowTextLengthW(g_edit);
  if (!g_echo) {
    probe::Say("change %d %llu\n", length, now);
    return;
  }
  char label[64];
  snprintf(label, sizeof label, "change %d %llu", length, now);
  ReportText(label);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wp) == EN_CHANGE && !g_clearing) ReportChange();
      return 0;
    case WM_ACTIVATE:
      probe::Say("activate %u\n", static_cast<unsigned>(LOWORD(wp)));
      break;
    case WM_SETFOCUS:
      // The focus goes on to the edit control whenever the window gets it back, as in any editor: the
      // driver's start briefly takes the activation, and the keys typed after it must reach the text.
      if (g_edit) SetFocus(g_edit);
      return 0;
    case WM_SIZE:
      if (g_edit) MoveWindow(g_edit, 8, 8, LOWORD(lp) - 16, HIWORD(lp) - 16, TRUE);
      return 0;
    case kAskText:
      ReportText("text");
      return 0;
    case kAskState:
      probe::Say("foreground %s focus %s\n", GetForegroundWindow() == hwnd ? "yes" : "no",
                 GetFocus() == g_edit ? "yes" : "no");
      return 0;
    case kAskRect: {
      RECT r;
      GetWindowRect(hwnd, &r);
      probe::Say("rect %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
      return 0;
    }
    case kAskClear:
      g_clearing = true;
      SetWindowTextW(g_edit, L"");
      g_clearing = false;
      probe::Say("cleared\n");
      return 0;
    case kAskFront:
      SetForegroundWindow(hwnd);
      SetFocus(g_edit);
      probe::Say("front %s\n", GetForegroundWindow() == hwnd && GetFocus() == g_edit ? "yes" : "no");
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI CommandThread(LPVOID) {
  char line[64];
  while (probe::ReadLine(line, sizeof line)) {
    if (strcmp(line, "text") == 0)
      SendMessageW(g_frame, kAskText, 0, 0);
    else if (strcmp(line, "state") == 0)
      SendMessageW(g_frame, kAskState, 0, 0);
    else if (strcmp(line, "rect") == 0)
      SendMessageW(g_frame, kAskRect, 0, 0);
    else if (strcmp(line, "clear") == 0)
      SendMessageW(g_frame, kAskClear, 0, 0);
    else if (strcmp(line, "front") == 0)
      SendMessageW(g_frame, kAskFront, 0, 0);
    else if (strcmp(line, "quit") == 0)
      PostMessageW(g_frame, WM_CLOSE, 0, 0);
    else if (line[0])
      probe::Say("error unknown-command\n");
  }
  return 0;
}

DWORD WINAPI WatchdogThread(LPVOID seconds) {
  Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(seconds)) * 1000);
  SendMessageW(g_frame, kAskText, 0, 0);
  probe::Say("error timeout\n");
  ExitProcess(4);
}

}  // namespace

int main(int argc, char** argv) {
  wchar_t title[128] = L"Nimbra target";
  int font = 0;
  int width = 480, height = 200, x = 40, y = 40;
  unsigned long seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      MultiByteToWideChar(CP_UTF8, 0, argv[++i], -1, title, 128);
    } else if (strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
      font = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
      width = atoi(argv[++i]);
      height = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--at") == 0 && i + 2 < argc) {
      x = atoi(argv[++i]);
      y = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = strtoul(argv[++i], nullptr, 10);
    } else if (strcmp(argv[i], "--echo") == 0) {
      g_echo = true;
    } else if (strcmp(argv[i], "--stamp-keys") == 0) {
      g_stampKeys = true;
    } else {
      probe::Say("error usage\n");
      return 2;
    }
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"NimbraTextTarget";
  RegisterClassW(&wc);

  // A caption without the system menu's buttons: nothing in the tests clicks them, and in the screenshots
  // they would only show Wine's glyph font.
  g_frame = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, x, y,
                            width, height, nullptr, nullptr, instance, nullptr);
  g_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                           0, 0, 10, 10, g_frame, nullptr, instance, nullptr);
  if (!g_frame || !g_edit) {
    probe::Say("error CreateWindow %lu\n", GetLastError());
    return 3;
  }
  if (font > 0) {
    HDC dc = GetDC(g_frame);
    const int pixels = -MulDiv(font, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(g_frame, dc);
    HFONT hfont =
        CreateFontW(pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    SendMessageW(g_edit, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), TRUE);
  }
  RECT client;
  GetClientRect(g_frame, &client);
  MoveWindow(g_edit, 8, 8, client.right - 16, client.bottom - 16, TRUE);
  ShowWindow(g_frame, SW_SHOW);
  UpdateWindow(g_frame);
  SetForegroundWindow(g_frame);
  SetFocus(g_edit);

  if (seconds > 0) CreateThread(nullptr, 0, WatchdogThread, reinterpret_cast<LPVOID>(seconds), 0, nullptr);
  CreateThread(nullptr, 0, CommandThread, nullptr, 0, nullptr);
  probe::Say("ready\n");

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (g_stampKeys && msg.message == WM_KEYDOWN) {
      probe::Say("key %02x %llu\n", static_cast<unsigned>(msg.wParam), probe::UnixMicros());
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ReportText("final");
  return 0;
}
