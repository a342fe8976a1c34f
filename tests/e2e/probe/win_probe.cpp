// Window and registry probe of the end-to-end tests: looks at the system's programs from outside, the way
// other programs on the device meet them (window class and title, window messages, registry values).
// It serves commands from stdin, one a line, fields separated by tabs, so that one Wine start serves a
// whole test run; each answer is one line that starts with the command's sequence number (1, 2, ...):
//
//   driver                        <n> driver yes|no          the driver's window (class TOLVEK, "Tolvek")
//   reconfigure                   <n> reconfigure <result>   sends WM_RECONFIGURE (0x432) to it; or "none"
//   end-driver                    <n> end-driver <result>    sends it the destroy message (2), as the
//                                                            installer hook does; or "none"
//   to-driver post|send <msg> <wparam>   <n> to-driver posted|answered <result>|no-answer|none
//                                                            gives the driver's window a message (numbers in
//                                                            hex) as the system gives its own: session
//                                                            changes posted, power broadcasts sent
//   to-sheet post|send <msg> <wparam>    <n> to-sheet ...    the same to the settings sheet
//   sheet                         <n> sheet yes|no           the settings sheet: a top-level window titled
//                                                            "Arvo Nimbra Keyboard" holding control 1004
//   sheet-focus                   <n> sheet-focus <fg> <focus>   brings the sheet to the foreground and
//                                                            moves the dialog focus to the test box
//   sheet-text                    <n> sheet-text "<text>"    the test box's text (quoted as probe_io.h)
//   sheet-page <i>                <n> sheet-page <i> <ok>    selects page i of the sheet (PSM_SETCURSEL)
//   sheet-check <id>              <n> sheet-check <id> 0|1   the check state of the sheet's control id
//   sheet-click <id>              <n> sheet-click <id> posted   the user's click on the sheet's control id
//                                                            (BM_CLICK, posted: a box it shows does not
//                                                            hold the probe); "none" without it
//   sheet-visible                 <n> sheet-visible yes|no   whether the sheet is shown
//   sheet-ok                      <n> sheet-ok posted        posts the OK command to the sheet, as its OK
//                                                            button does ("none" without a sheet)
//   sheet-rect                    <n> rect <x> <y> <w> <h>   the sheet on the screen
//   sheet-client-rect             <n> rect <x> <y> <w> <h>   its client area (no caption, no border)
//   foreground                    <n> foreground "<title>"
//   reg <root> <path> <name>      <n> reg <type> <size> <hex bytes>, or "<n> reg missing"
//                                 (root HKCU or HKLM; type binary, sz, dword, or the type number)
//   key <root> <path>             <n> key yes|no
//   set <root> <path> <name> <hex>   <n> set ok|failed   a binary value of those bytes (creates the key)
//   window <title>                <n> window yes|no          a top-level window with that title
//   window-text <title>           <n> window-text "<text>"   the words of that window (a message box's
//                                                            text), or "none"
//   window-ok <title>             <n> window-ok posted|none  the user's OK on that window (a message box):
//                                                            its OK command, posted
//   watch-flag <ms> [lowered]     <n> flag <byte> <unix-us> as soon as HKCU\Software\ZelqAppFlag
//                                 ZelqAppInited reads non-zero (with "lowered": reads 0) (polled every
//                                 2 ms), or "<n> flag timeout"
//   inject <count>                <n> inject <unix-us> ...   types count times "q" by SendInput (Unicode)
//                                                            into the foreground window, 50 ms apart, with
//                                                            the time of each call: the injection latency
//   quit
#include <windows.h>

#include <prsht.h>

#include <cstdlib>
#include <cstring>

#include "probe_io.h"

namespace {

constexpr UINT kReconfigure = 0x432;
constexpr int kTestBoxId = 1004;
constexpr const wchar_t* kSheetTitle = L"Arvo Nimbra Keyboard";

int g_seq;

HWND FindChildById(HWND parent, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        if (GetDlgCtrlID(child) == s->id) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The sheet and the program's main frame may carry the same title; the sheet is the one with the page.
HWND FindSheet() {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, nullptr, kSheetTitle)) != nullptr) {
    if (FindChildById(window, kTestBoxId)) return window;
  }
  return nullptr;
}

HKEY Root(const char* name) {
  return strcmp(name, "HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

void Widen(const char* utf8, wchar_t* out, int capacity) {
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out, capacity);
}

void ReadValue(const char* root, const char* path, const char* name) {
  wchar_t wpath[512], wname[128];
  Widen(path, wpath, 512);
  Widen(name, wname, 128);
  HKEY key;
  if (RegOpenKeyExW(Root(root), wpath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    probe::Say("%d reg missing\n", g_seq);
    return;
  }
  BYTE data[512];
  DWORD type = 0, size = sizeof data;
  LSTATUS status = RegQueryValueExW(key, wname, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    probe::Say("%d reg missing\n", g_seq);
    return;
  }
  char typeName[16];
  if (type == REG_BINARY)
    strcpy(typeName, "binary");
  else if (type == REG_SZ)
    strcpy(typeName, "sz");
  else if (type == REG_DWORD)
    strcpy(typeName, "dword");
  else
    snprintf(typeName, sizeof typeName, "%lu", type);
  char hex[3 * 512 + 1] = "";
  for (DWORD i = 0; i < size; ++i) snprintf(hex + 2 * i, 3, "%02x", data[i]);
  probe::Say("%d reg %s %lu %s\n", g_seq, typeName, size, hex);
}

void KeyExists(const char* root, const char* path) {
  wchar_t wpath[512];
  Widen(path, wpath, 512);
  HKEY key;
  const bool exists = RegOpenKeyExW(Root(root), wpath, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
  if (exists) RegCloseKey(key);
  probe::Say("%d key %s\n", g_seq, exists ? "yes" : "no");
}

void SetBinary(const char* root, const char* path, const char* name, const char* hex) {
  wchar_t wpath[512], wname[128];
  Widen(path, wpath, 512);
  Widen(name, wname, 128);
  BYTE data[256];
  DWORD size = 0;
  for (const char* p = hex; p[0] && p[1] && size < sizeof data; p += 2) {
    char pair[3] = {p[0], p[1], 0};
    data[size++] = static_cast<BYTE>(strtoul(pair, nullptr, 16));
  }
  HKEY key;
  bool done = RegCreateKeyExW(Root(root), wpath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
              ERROR_SUCCESS;
  if (done) {
    done = RegSetValueExW(key, wname, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  probe::Say("%d set %s\n", g_seq, done ? "ok" : "failed");
}

void WatchFlag(unsigned long ms, bool lowered) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\ZelqAppFlag", 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
      BYTE value = 0;
      DWORD size = 1;
      LSTATUS status = RegQueryValueExW(key, L"ZelqAppInited", nullptr, nullptr, &value, &size);
      RegCloseKey(key);
      if (status == ERROR_SUCCESS && size == 1 && (value != 0) != lowered) {
        probe::Say("%d flag %u %llu\n", g_seq, value, probe::UnixMicros());
        return;
      }
    }
    Sleep(2);
  }
  probe::Say("%d flag timeout\n", g_seq);
}

void SayQuoted(const char* label, const wchar_t* text, int length) {
  static char quoted[8192 * 4 + 8];
  probe::Quote(text, length, quoted, sizeof quoted);
  probe::Say("%d %s %s\n", g_seq, label, quoted);
}

void Serve(char** field, int fields) {
  const char* command = field[0];
  if (strcmp(command, "driver") == 0) {
    probe::Say("%d driver %s\n", g_seq, FindWindowW(L"TOLVEK", L"Tolvek") ? "yes" : "no");
  } else if (strcmp(command, "reconfigure") == 0) {
    HWND driver = FindWindowW(L"TOLVEK", L"Tolvek");
    if (!driver) {
      probe::Say("%d reconfigure none\n", g_seq);
      return;
    }
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutW(driver, kReconfigure, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    probe::Say("%d reconfigure %s %lu\n", g_seq, answered ? "answered" : "no-answer",
               static_cast<unsigned long>(result));
  } else if (strcmp(command, "end-driver") == 0) {
    HWND driver = FindWindowW(L"TOLVEK", L"Tolvek");
    DWORD_PTR result = 0;
    if (!driver)
      probe::Say("%d end-driver none\n", g_seq);
    else if (SendMessageTimeoutW(driver, WM_DESTROY, 0, 0, SMTO_NORMAL, 5000, &result))
      probe::Say("%d end-driver answered %lu\n", g_seq, static_cast<unsigned long>(result));
    else
      probe::Say("%d end-driver no-answer\n", g_seq);
  } else if ((strcmp(command, "to-driver") == 0 || strcmp(command, "to-sheet") == 0) && fields >= 4) {
    HWND target = strcmp(command, "to-driver") == 0 ? FindWindowW(L"TOLVEK", L"Tolvek") : FindSheet();
    const auto message = static_cast<UINT>(strtoul(field[2], nullptr, 16));
    const auto wParam = static_cast<WPARAM>(strtoull(field[3], nullptr, 16));
    DWORD_PTR result = 0;
    if (!target)
      probe::Say("%d %s none\n", g_seq, command);
    else if (strcmp(field[1], "post") == 0)
      probe::Say("%d %s %s\n", g_seq, command,
                 PostMessageW(target, message, wParam, 0) ? "posted" : "failed");
    else if (SendMessageTimeoutW(target, message, wParam, 0, SMTO_NORMAL, 5000, &result))
      probe::Say("%d %s answered %lu\n", g_seq, command, static_cast<unsigned long>(result));
    else
      probe::Say("%d %s no-answer\n", g_seq, command);
  } else if (strcmp(command, "sheet") == 0) {
    probe::Say("%d sheet %s\n", g_seq, FindSheet() ? "yes" : "no");
  } else if (strcmp(command, "sheet-focus") == 0) {
    HWND sheet = FindSheet();
    HWND box = sheet ? FindChildById(sheet, kTestBoxId) : nullptr;
    if (!box) {
      probe::Say("%d sheet-focus none\n", g_seq);
      return;
    }
    SetForegroundWindow(sheet);
    // The sheet's own thread moves its dialog focus, as a tap on the box would.
    SendMessageW(sheet, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    Sleep(50);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(sheet, nullptr), &info);
    probe::Say("%d sheet-focus %s %s\n", g_seq, GetForegroundWindow() == sheet ? "foreground" : "background",
               info.hwndFocus == box ? "test-box" : "elsewhere");
  } else if (strcmp(command, "sheet-text") == 0) {
    HWND sheet = FindSheet();
    HWND box = sheet ? FindChildById(sheet, kTestBoxId) : nullptr;
    if (!box) {
      probe::Say("%d sheet-text none\n", g_seq);
      return;
    }
    // GetWindowText of another program's control gives its caption, not its text: ask the control.
    static wchar_t text[8192];
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(box, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                             &length)) {
      probe::Say("%d sheet-text no-answer\n", g_seq);
      return;
    }
    SayQuoted("sheet-text", text, static_cast<int>(length));
  } else if (strcmp(command, "sheet-page") == 0 && fields >= 2) {
    HWND sheet = FindSheet();
    const int page = atoi(field[1]);
    const bool done = sheet && SendMessageW(sheet, PSM_SETCURSEL, page, 0) != 0;
    probe::Say("%d sheet-page %d %s\n", g_seq, page, done ? "ok" : "failed");
  } else if (strcmp(command, "sheet-check") == 0 && fields >= 2) {
    HWND sheet = FindSheet();
    const int id = atoi(field[1]);
    HWND box = sheet ? FindChildById(sheet, id) : nullptr;
    if (!box) {
      probe::Say("%d sheet-check %d none\n", g_seq, id);
    } else {
      const LRESULT state = SendMessageW(box, BM_GETCHECK, 0, 0);
      probe::Say("%d sheet-check %d %d\n", g_seq, id, state == BST_CHECKED ? 1 : 0);
    }
  } else if (strcmp(command, "sheet-click") == 0 && fields >= 2) {
    HWND sheet = FindSheet();
    const int id = atoi(field[1]);
    HWND control = sheet ? FindChildById(sheet, id) : nullptr;
    if (control) PostMessageW(control, BM_CLICK, 0, 0);
    probe::Say("%d sheet-click %d %s\n", g_seq, id, control ? "posted" : "none");
  } else if (strcmp(command, "sheet-visible") == 0) {
    HWND sheet = FindSheet();
    probe::Say("%d sheet-visible %s\n", g_seq, !sheet ? "none" : IsWindowVisible(sheet) ? "yes" : "no");
  } else if (strcmp(command, "sheet-ok") == 0) {
    HWND sheet = FindSheet();
    if (sheet) PostMessageW(sheet, WM_COMMAND, IDOK, 0);
    probe::Say("%d sheet-ok %s\n", g_seq, sheet ? "posted" : "none");
  } else if (strcmp(command, "sheet-rect") == 0) {
    HWND sheet = FindSheet();
    RECT r = {};
    if (sheet) GetWindowRect(sheet, &r);
    probe::Say("%d rect %ld %ld %ld %ld\n", g_seq, r.left, r.top, r.right - r.left, r.bottom - r.top);
  } else if (strcmp(command, "sheet-client-rect") == 0) {
    HWND sheet = FindSheet();
    RECT r = {};
    if (sheet) GetClientRect(sheet, &r);
    POINT origin = {0, 0};
    if (sheet) ClientToScreen(sheet, &origin);
    probe::Say("%d rect %ld %ld %ld %ld\n", g_seq, origin.x, origin.y, r.right, r.bottom);
  } else if (strcmp(command, "foreground") == 0) {
    wchar_t title[256] = {};
    const int length = GetWindowTextW(GetForegroundWindow(), title, 256);
    SayQuoted("foreground", title, length);
  } else if (strcmp(command, "reg") == 0 && fields >= 4) {
    ReadValue(field[1], field[2], field[3]);
  } else if (strcmp(command, "key") == 0 && fields >= 3) {
    KeyExists(field[1], field[2]);
  } else if (strcmp(command, "set") == 0 && fields >= 5) {
    SetBinary(field[1], field[2], field[3], field[4]);
  } else if (strcmp(command, "window") == 0 && fields >= 2) {
    wchar_t title[256];
    Widen(field[1], title, 256);
    probe::Say("%d window %s\n", g_seq, FindWindowW(nullptr, title) ? "yes" : "no");
  } else if (strcmp(command, "window-text") == 0 && fields >= 2) {
    wchar_t title[256];
    Widen(field[1], title, 256);
    HWND window = FindWindowW(nullptr, title);
    if (window == nullptr) {
      probe::Say("%d window-text none\n", g_seq);
    } else {
      // A message box's words are in its static control, the one with the id 0xFFFF.
      wchar_t text[1024] = L"";
      HWND words = GetDlgItem(window, 0xFFFF);
      const int length = GetWindowTextW(words != nullptr ? words : window, text, 1024);
      SayQuoted("window-text", text, length);
    }
  } else if (strcmp(command, "window-ok") == 0 && fields >= 2) {
    wchar_t title[256];
    Widen(field[1], title, 256);
    HWND window = FindWindowW(nullptr, title);
    probe::Say("%d window-ok %s\n", g_seq,
               window == nullptr                                                   ? "none"
               : PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0) ? "posted"
                                                                                   : "failed");
  } else if (strcmp(command, "watch-flag") == 0 && fields >= 2) {
    WatchFlag(strtoul(field[1], nullptr, 10), fields >= 3 && strcmp(field[2], "lowered") == 0);
  } else if (strcmp(command, "inject") == 0 && fields >= 2) {
    const int count = atoi(field[1]);
    static char line[8192];
    size_t used = static_cast<size_t>(snprintf(line, sizeof line, "%d inject", g_seq));
    for (int i = 0; i < count && used + 24 < sizeof line; ++i) {
      INPUT in[2] = {};
      in[0].type = INPUT_KEYBOARD;
      in[0].ki.wScan = L'q';
      in[0].ki.dwFlags = KEYEVENTF_UNICODE;
      in[1] = in[0];
      in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
      const unsigned long long at = probe::UnixMicros();
      SendInput(2, in, sizeof(INPUT));
      used += static_cast<size_t>(snprintf(line + used, sizeof line - used, " %llu", at));
      Sleep(50);
    }
    probe::Say("%s\n", line);
  } else if (strcmp(command, "quit") == 0) {
    probe::Say("%d bye\n", g_seq);
    ExitProcess(0);
  } else {
    probe::Say("%d error unknown-command\n", g_seq);
  }
}

}  // namespace

int main() {
  char line[1024];
  probe::Say("ready\n");
  while (probe::ReadLine(line, sizeof line)) {
    if (!line[0]) continue;
    ++g_seq;
    char* field[8];
    int fields = 0;
    char* p = line;
    while (fields < 8) {
      field[fields++] = p;
      char* tab = strchr(p, '\t');
      if (!tab) break;
      *tab = 0;
      p = tab + 1;
    }
    Serve(field, fields);
  }
  return 0;
}
