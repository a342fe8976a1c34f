// nimbra_combo_probe TITLE: waits up to 30 s for a top-level window whose title starts with TITLE and that
// holds a combo box, prints the combo box's items ("item NAME", one a line) and its text ("text NAME"),
// then cancels the window (IDCANCEL). Exit code 0, or 1 when no such window came.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const char* g_title = "";
HWND g_combo = nullptr;

BOOL CALLBACK FindCombo(HWND child, LPARAM) {
  char name[32];
  GetClassNameA(child, name, sizeof name);
  if (_stricmp(name, "ComboBox") != 0) return TRUE;
  g_combo = child;
  return FALSE;
}

BOOL CALLBACK FindWindowWithCombo(HWND window, LPARAM found) {
  char title[256];
  GetWindowTextA(window, title, sizeof title);
  if (std::strncmp(title, g_title, std::strlen(g_title)) != 0) return TRUE;
  g_combo = nullptr;
  EnumChildWindows(window, FindCombo, 0);
  if (g_combo == nullptr) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nimbra_combo_probe TITLE\n");
    return 2;
  }
  g_title = argv[1];
  HWND window = nullptr;
  for (int i = 0; i < 300 && window == nullptr; ++i) {
    EnumWindows(FindWindowWithCombo, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) Sleep(100);
  }
  if (window == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  Sleep(500);  // the page has filled its list by now
  // The W messages: the page is a Unicode window, and its text is asked of it (GetWindowText does not ask
  // a window of another process).
  const LRESULT count = SendMessageW(g_combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t item[64] = {};
    if (SendMessageW(g_combo, CB_GETLBTEXTLEN, i, 0) < 64)
      SendMessageW(g_combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    std::printf("item %ls\n", item);
  }
  wchar_t text[64] = {};
  SendMessageW(g_combo, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
  std::printf("text %ls\n", text);
  std::fflush(stdout);
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  return 0;
}
