// Windows through the platform layer: class registration with a plat:: window procedure, look-up by class
// and title, titles, the foreground window, the message loop with an accelerator table, timers and
// subclassing.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>
#include <cwchar>

#include "tests/win32/check.h"
#include "tests/win32/test_resource_ids.h"
#include "tests/win32/test_window.h"
#include "tests/win32/tests.h"

namespace {

// Both numbers lie above MSG_USER, the range left to a window class for its own messages.
// TestWindowProc answers the ping with 17 and does not know the second message, so an answer of 42
// to that one can only come from InterceptingProc.
constexpr std::uint32_t kUserPing = plat::MSG_USER + 1;
constexpr std::uint32_t kUserIntercepted = plat::MSG_USER + 2;

// What TestWindowProc has counted so far. A test that reads the counts assigns a fresh Seen before
// it makes its window, because the create message already counts while CreateWindow runs.
struct Seen {
  int creates = 0;
  int pings = 0;
  plat::WParam pingW = 0;
  plat::LParam pingL = 0;
  int timers = 0;
  int aboutCommands = 0;
};
Seen g_seen;
// Set before the reader thread starts, since that thread uses it from its first pass on.
plat::Window g_titled = plat::kNoWindow;
// Raised by the reader thread and polled by the test's thread; volatile makes the polling loop
// load it again on each pass.
volatile LONG g_titleReads = 0;

// Reads the title of a window of another thread of this process, which sends that thread WM_GETTEXT.
std::uint32_t ReadTheTitleOverAndOver() {
  // The loop has no way out of its own: the thread runs until TerminateThread ends it.
  for (;;) {
    plat::Char title[64];
    plat::GetWindowText(g_titled, title, 64);
    // Counted after the read has returned, so a read that blocks shows as a count that stands
    // still.
    InterlockedIncrement(&g_titleReads);
    plat::Sleep(1);
  }
}

// Counts what arrives and gives fixed answers, so a test can tell from a return value or a quit
// code which branch ran.
plat::LResult TestWindowProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                             plat::LParam lParam) {
  switch (message) {
    case plat::MSG_CREATE:
      ++g_seen.creates;
      return 0;
    case kUserPing:
      ++g_seen.pings;
      g_seen.pingW = wParam;
      g_seen.pingL = lParam;
      return 17;
    case plat::MSG_TIMER:
      // The count rises only for timer 5, because && stops at any other id. Ticks one and two just
      // count; the third stops the timer and ends the loop with code 4.
      if (wParam == 5 && ++g_seen.timers == 3) {
        plat::KillTimer(window, 5);
        plat::PostQuitMessage(4);
      }
      if (wParam == 9) plat::PostQuitMessage(9);  // the accelerator test's deadline
      return 0;
    case plat::MSG_COMMAND:
      // Only the low word is the command's id. An accelerator puts 1 in the high word, so
      // comparing the whole wParam would never match.
      if ((wParam & 0xFFFF) == IDC_TEST_ABOUT) {
        ++g_seen.aboutCommands;
        plat::PostQuitMessage(0);
      }
      return 0;
    default:
      return plat::DefWindowProc(window, message, wParam, lParam);
  }
}

plat::WindowProc g_previousProc = nullptr;

// Answers one message itself and hands on the rest, so the window still works as before while it
// is subclassed.
plat::LResult InterceptingProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                               plat::LParam lParam) {
  if (message == kUserIntercepted) return 42;
  return plat::CallWindowProc(g_previousProc, window, message, wParam, lParam);
}

plat::Window CreateTestWindow(const plat::Char* title, std::uint32_t style) {
  // The tests share one window class, and registering the same name twice in a process fails, so
  // only the first call registers it.
  static bool registered = false;
  if (!registered) {
    plat::WindowClass windowClass{};
    windowClass.style = 3;
    windowClass.windowProc = TestWindowProc;
    windowClass.instance = plat::GetModuleInstance();
    windowClass.background = plat::GetStockObject(plat::STOCK_WHITE_BRUSH);
    windowClass.className = u"NIMBRATEST";
    CHECK(plat::RegisterWindowClass(&windowClass));
    registered = true;
  }
  return plat::CreateWindow(0, u"NIMBRATEST", title, style, plat::USE_DEFAULT, plat::USE_DEFAULT,
                            plat::USE_DEFAULT, plat::USE_DEFAULT, plat::kNoWindow, 0,
                            plat::GetModuleInstance(), nullptr);
}

// The cast holds because a wchar_t is 16 bits wide on Windows, as the platform layer's characters
// are. A title over 99 characters would be compared in its cut form.
bool TitleIs(plat::Window window, const wchar_t* expected) {
  plat::Char title[100];
  plat::GetWindowText(window, title, 100);
  return std::wcscmp(reinterpret_cast<const wchar_t*>(title), expected) == 0;
}

void FindByClassAndTitle() {
  g_seen = Seen{};
  const plat::Window window = CreateTestWindow(u"Nimbra Find Test", 0);
  CHECK(window != plat::kNoWindow);
  // Creation sends its message straight to the procedure before CreateWindow returns, so the count
  // is there without a message loop.
  CHECK_EQ(g_seen.creates, 1);
  CHECK(!plat::IsWindowVisible(window));

  // One search and whether it should hit; a null name or title leaves that part out of the
  // comparison. The title must match whole: "Nimbra Find" does not find "Nimbra Find Test".
  struct Lookup {
    const plat::Char* className;
    const plat::Char* title;
    bool found;
  };
  const Lookup lookups[] = {
      {u"NIMBRATEST", nullptr, true},
      {nullptr, u"Nimbra Find Test", true},
      {u"NIMBRATEST", u"Nimbra Find Test", true},
      {u"nimbratest", nullptr, true},  // class names ignore case
      {u"NIMBRATEST", u"Nimbra Find", false},
      {u"MNU", nullptr, false},
      {nullptr, u"Quiver", false},
  };
  for (const Lookup& l : lookups)
    CHECK(plat::FindWindow(l.className, l.title) == (l.found ? window : plat::kNoWindow));

  plat::Char title[100];
  CHECK_EQ(plat::GetWindowText(window, title, 7), 6);  // cut to the buffer, terminated
  CHECK(std::wcscmp(reinterpret_cast<wchar_t*>(title), L"Nimbra") == 0);
  CHECK_EQ(plat::GetWindowText(window, title, 0), 0);
  CHECK_EQ(plat::GetWindowText(plat::kNoWindow, title, 100), 0);
  // The buffer held "Nimbra" from the read above, so an empty string here shows that old text does
  // not survive a failed read.
  CHECK(title[0] == 0);

  CHECK(plat::SetWindowText(window, u"Quiver"));
  CHECK(plat::FindWindow(nullptr, u"Quiver") == window);
  CHECK(plat::FindWindow(nullptr, u"Nimbra Find Test") == plat::kNoWindow);
  CHECK(plat::DestroyWindow(window));
  CHECK(plat::FindWindow(u"NIMBRATEST", nullptr) == plat::kNoWindow);
}

void ForegroundTitle() {
  const plat::Window notes = CreateTestWindow(u"Notizen", plat::STYLE_VISIBLE);
  plat::ShowWindow(notes, plat::SHOW_SHOW);
  SetForegroundWindow(reinterpret_cast<HWND>(notes));
  // Activation partly arrives as messages, so they are handled before the state is checked.
  testwin::Pump(50);
  CHECK(plat::GetForegroundWindow() == notes);
  CHECK(plat::GetActiveWindow() == notes);
  CHECK(TitleIs(plat::GetForegroundWindow(), L"Notizen"));
  plat::ShowWindow(notes, plat::SHOW_HIDE);
  CHECK(!plat::IsWindowVisible(notes));
  plat::DestroyWindow(notes);
}

// Runs until the quit message and returns its code, or -1 when fetching a message fails.
int RunLoop(plat::Handle accelerators, plat::Window window) {
  plat::Message message;
  int got;
  // GetMessage has three outcomes: above zero for a message, 0 for quit, -1 for an error. Testing
  // for > 0 keeps an error from looping forever.
  while ((got = plat::GetMessage(&message)) > 0) {
    // A key press that matched the table has already become a command; dispatching it too would
    // handle it twice.
    if (accelerators != 0 && plat::TranslateAccelerator(message.window, accelerators, &message)) continue;
    plat::TranslateMessage(&message);
    plat::DispatchMessage(&message);
  }
  (void)window;
  return got == 0 ? static_cast<int>(message.wParam) : -1;
}

void MessagesTimersAndSubclassing() {
  g_seen = Seen{};
  const plat::Window window = CreateTestWindow(u"Nimbra Message Test", 0);
  CHECK_EQ(plat::SendMessage(window, kUserPing, 7, -9), 17);
  // The sent ping ran at once, but this one waits in the queue until RunLoop. That is why 8 and
  // 10, not 7 and -9, are the values left at the end.
  CHECK(plat::PostMessage(window, kUserPing, 8, 10));
  CHECK_EQ(plat::SetTimer(window, 5, 10), 5u);
  CHECK_EQ(RunLoop(0, window), 4);  // the quit code travels in the quit message
  CHECK_EQ(g_seen.pings, 2);
  CHECK(g_seen.pingW == 8 && g_seen.pingL == 10);
  CHECK_EQ(g_seen.timers, 3);

  g_previousProc = plat::SubclassWindow(window, InterceptingProc);
  CHECK(g_previousProc == TestWindowProc);
  CHECK_EQ(plat::SendMessage(window, kUserIntercepted, 0, 0), 42);
  CHECK_EQ(plat::SendMessage(window, kUserPing, 1, 2), 17);  // passed on to the original procedure
  CHECK(plat::SubclassWindow(window, g_previousProc) == InterceptingProc);
  // With the first procedure back in place the message falls through to DefWindowProc, which
  // answers 0.
  CHECK_EQ(plat::SendMessage(window, kUserIntercepted, 0, 0), 0);
  CHECK(plat::DestroyWindow(window));

  CHECK_EQ(plat::GetMessage(nullptr), -1);
}

// Ctrl+A typed at the window in the foreground becomes its About command through the accelerator table.
void AcceleratorTable() {
  g_seen = Seen{};
  const plat::Handle accelerators =
      plat::LoadAcceleratorTable(plat::GetModuleInstance(), IDR_TEST_ACCELERATORS);
  CHECK(accelerators != 0);
  const plat::Window window = CreateTestWindow(u"Nimbra Accelerator Test", plat::STYLE_VISIBLE);
  SetForegroundWindow(reinterpret_cast<HWND>(window));
  plat::SetFocus(window);
  testwin::Pump(50);
  // Ctrl goes down before A and up after it, because the table matches A only while Ctrl is held.
  // Both keys are released so that neither stays down for later input.
  plat::InjectKeyEvent(VK_CONTROL, 0, plat::KEYEVENT_DOWN, 0);
  plat::InjectKeyEvent(0x41, 0, plat::KEYEVENT_DOWN, 0);
  plat::InjectKeyEvent(0x41, 0, plat::KEYEVENT_UP, 0);
  plat::InjectKeyEvent(VK_CONTROL, 0, plat::KEYEVENT_UP, 0);
  // If no command comes, this timer ends the loop after two seconds. The count then stays 0 and
  // the check fails instead of the test hanging.
  plat::SetTimer(window, 9, 2000);
  RunLoop(accelerators, window);
  CHECK_EQ(g_seen.aboutCommands, 1);
  plat::DestroyWindow(window);
}

// The output thread reads the foreground window's title, and that window may be the ending thread's own:
// the read does not wait for that thread, so the reader gets to its next call of ours and ends.
void EndingAThreadThatReadsOurTitle() {
  testwin::EditWindow window = testwin::OpenEditWindow(L"Nimbra title under an end", 0);
  CHECK(window.frame != nullptr);
  if (window.frame == nullptr) return;
  g_titled = reinterpret_cast<plat::Window>(window.frame);
  g_titleReads = 0;
  const plat::Handle reader = plat::CreateThread(ReadTheTitleOverAndOver);
  while (g_titleReads < 3) testwin::Pump(5);
  // The reads go on while this thread handles no messages: a read never waits for this thread.
  ::Sleep(200);
  const LONG readsBefore = g_titleReads;
  ::Sleep(100);
  CHECK(g_titleReads > readsBefore);
  const DWORD before = GetTickCount();
  const bool ended = plat::TerminateThread(reader, 2);
  std::printf("  the end took %lu ms\n", GetTickCount() - before);
  CHECK(ended);
  // A wait of 0 ms only succeeds if the thread is already over when TerminateThread returns.
  CHECK(WaitForSingleObject(reinterpret_cast<HANDLE>(reader), 0) == WAIT_OBJECT_0);
  if (!ended) testwin::Pump(100);  // the reader then ends at its next call
  plat::CloseHandle(reader);
  testwin::Close(&window);
}

}  // namespace

void RunWindowTests() {
  check::Group("windows are found by class, by title and by both", FindByClassAndTitle);
  check::Group("the foreground window and its title", ForegroundTitle);
  check::Group("ending a thread that reads the ender's window title", EndingAThreadThatReadsOurTitle);
  check::Group("send, post, the message loop, timers and subclassing", MessagesTimersAndSubclassing);
  check::Group("the accelerator table turns Ctrl+A into the About command", AcceleratorTable);
}
