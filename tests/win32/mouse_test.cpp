// Synthesized mouse events reach the system with their flags and coordinates: an absolute move onto a
// button and a left press and release click it.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include "tests/win32/check.h"
#include "tests/win32/test_window.h"
#include "tests/win32/tests.h"

namespace {

// Clicks a real push button through synthesized input and checks both where the cursor ends and
// how many clicks arrive. ClickAButton puts up a host window with the button, sends move, press
// and release, then pumps messages. The button reports its click to ButtonHostProc, which counts
// it in g_clicks.
int g_clicks = 0;

LRESULT CALLBACK ButtonHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == 77 && HIWORD(wParam) == BN_CLICKED) ++g_clicks;
  return DefWindowProcW(window, message, wParam, lParam);
}

void ClickAButton() {
  WNDCLASSW hostClass{};
  hostClass.lpfnWndProc = ButtonHostProc;
  hostClass.hInstance = GetModuleHandleW(nullptr);
  hostClass.lpszClassName = L"NimbraMouseTest";
  RegisterClassW(&hostClass);
  HWND host = CreateWindowExW(0, L"NimbraMouseTest", L"Nimbra mouse test", WS_POPUP | WS_VISIBLE, 100, 100,
                              300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND button = CreateWindowExW(0, L"BUTTON", L"Tap", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 50, 50, 100, 40,
                                host, reinterpret_cast<HMENU>(77), GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(host);
  testwin::Pump(50);

  RECT r;
  GetWindowRect(button, &r);
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // Reset after the window has settled, so that only the synthesized press and release can count.
  g_clicks = 0;
  // Absolute moves take 0 to 65535 across the screen, not pixels. With x = 200 on a screen 1024
  // wide, (200 * 65536 + 512) / 1024 gives 12800.
  plat::SynthesizeMouseEvent(plat::MOUSEEVENT_MOVE | plat::MOUSEEVENT_ABSOLUTE,
                             (x * 65536 + width / 2) / width, (y * 65536 + height / 2) / height, 0, 0);
  plat::SynthesizeMouseEvent(plat::MOUSEEVENT_LEFTDOWN, 0, 0, 0, 0);
  plat::SynthesizeMouseEvent(plat::MOUSEEVENT_LEFTUP, 0, 0, 0, 0);
  // The count rises only while messages are dispatched, so pump until it does, giving up after 100
  // rounds.
  for (int i = 0; i < 100 && g_clicks == 0; ++i) testwin::Pump(10);
  POINT cursor;
  GetCursorPos(&cursor);
  CHECK(cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom);
  CHECK_EQ(g_clicks, 1);
  DestroyWindow(host);
  testwin::Pump(20);
}

}  // namespace

void RunMouseTests() {
  check::Group("synthesized mouse events move and click", ClickAButton);
}
