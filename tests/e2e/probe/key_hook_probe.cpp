// Records every key that reaches the desktop's input, as a low-level keyboard hook sees it: the virtual key,
// the scan code and the flags (extended 0x01, injected 0x10, released 0x80). A Windows program reading scan
// codes sees the same. The probe's window is in the foreground, so the keys go there; the hook swallows
// them, so that no key stays down and no window acts on them (the Windows key, Ctrl chords).
//
//   nimbra_key_hook_probe.exe [--title TEXT] [--seconds S]
//
// Output, one line each:
//   ready                              the hook is installed and the window is in the foreground
//   key <vk> <scan> <flags>            a key event, each field in hex (vk e7: a character, scan = it)
//   <command's answer>                 see below
// Stdin commands, one a line, carried out on the hook's thread in order with the keys:
//   menu on|off      a window of class MNU exists / no longer exists (the key path then sends Enter, Tab and
//                    the arrows as virtual keys)        answer: menu on|off
//   title TEXT       the window's title (TEXT "Notes": the note-taking program)     answer: title TEXT
//   front            the window brought to the foreground again       answer: front yes|no
//   mark TEXT        answer: mark TEXT (splits the output into the parts of a test)
//   quit
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "probe_io.h"

namespace {

constexpr UINT kMenu = WM_APP + 1;
constexpr UINT kTitle = WM_APP + 2;
constexpr UINT kFront = WM_APP + 3;
constexpr UINT kMark = WM_APP + 4;

HWND g_frame;
HWND g_menu;
char g_argument[128];  // the text of the command being carried out (sent, so the reader waits for it)

LRESULT CALLBACK RecordKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    probe::Say("key %02lx %02lx %02lx\n", key->vkCode, key->scanCode, key->flags);
    return 1;
  }
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMenu:
      if (wp != 0 && g_menu == nullptr) {
        g_menu = CreateWindowExW(0, L"MNU", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
      } else if (wp == 0 && g_menu != nullptr) {
        DestroyWindow(g_menu);
        g_menu = nullptr;
      }
      probe::Say("menu %s\n", g_menu != nullptr ? "on" : "off");
      return 0;
    case kTitle: {
      wchar_t title[128];
      MultiByteToWideChar(CP_UTF8, 0, g_argument, -1, title, 128);
      SetWindowTextW(hwnd, title);
      probe::Say("title %s\n", g_argument);
      return 0;
    }
    case kFront:
      SetForegroundWindow(hwnd);
      probe::Say("front %s\n", GetForegroundWindow() == hwnd ? "yes" : "no");
      return 0;
    case kMark:
      probe::Say("mark %s\n", g_argument);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI CommandThread(LPVOID) {
  char line[160];
  while (probe::ReadLine(line, sizeof line)) {
    const char* space = strchr(line, ' ');
    strncpy(g_argument, space != nullptr ? space + 1 : "", sizeof g_argument - 1);
    if (strcmp(line, "menu on") == 0 || strcmp(line, "menu off") == 0)
      SendMessageW(g_frame, kMenu, strcmp(line, "menu on") == 0, 0);
    else if (strncmp(line, "title ", 6) == 0)
      SendMessageW(g_frame, kTitle, 0, 0);
    else if (strcmp(line, "front") == 0)
      SendMessageW(g_frame, kFront, 0, 0);
    else if (strncmp(line, "mark ", 5) == 0)
      SendMessageW(g_frame, kMark, 0, 0);
    else if (strcmp(line, "quit") == 0)
      PostMessageW(g_frame, WM_CLOSE, 0, 0);
    else if (line[0])
      probe::Say("error unknown-command\n");
  }
  return 0;
}

DWORD WINAPI WatchdogThread(LPVOID seconds) {
  Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(seconds)) * 1000);
  probe::Say("error timeout\n");
  ExitProcess(4);
}

}  // namespace

int main(int argc, char** argv) {
  wchar_t title[128] = L"Nimbra keys";
  unsigned long seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      MultiByteToWideChar(CP_UTF8, 0, argv[++i], -1, title, 128);
    } else if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = strtoul(argv[++i], nullptr, 10);
    } else {
      probe::Say("error usage\n");
      return 2;
    }
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"NimbraKeyHookProbe";
  RegisterClassW(&wc);
  WNDCLASSW menu = {};
  menu.lpfnWndProc = DefWindowProcW;
  menu.hInstance = instance;
  menu.lpszClassName = L"MNU";
  RegisterClassW(&menu);

  g_frame = CreateWindowExW(0, wc.lpszClassName, title, WS_OVERLAPPED | WS_CAPTION, 40, 40, 320, 120, nullptr,
                            nullptr, instance, nullptr);
  if (g_frame == nullptr) {
    probe::Say("error CreateWindow %lu\n", GetLastError());
    return 3;
  }
  ShowWindow(g_frame, SW_SHOW);
  SetForegroundWindow(g_frame);
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, RecordKey, instance, 0);
  if (hook == nullptr) {
    probe::Say("error SetWindowsHookEx %lu\n", GetLastError());
    return 3;
  }
  if (seconds > 0) CreateThread(nullptr, 0, WatchdogThread, reinterpret_cast<LPVOID>(seconds), 0, nullptr);
  CreateThread(nullptr, 0, CommandThread, nullptr, 0, nullptr);
  probe::Say("ready\n");

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(hook);
  return 0;
}
