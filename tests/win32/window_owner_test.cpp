// Telling our windows from another program's: the top-level windows with one title one by one, the name of
// the program that owns a window, and bringing a window to the front; and the host thread's sleep.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cwchar>

#include "tests/win32/check.h"
#include "tests/win32/tests.h"

namespace {

constexpr const plat::Char* kTitle = u"Nimbra Owner Test";

plat::LResult PlainProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                        plat::LParam lParam) {
  return plat::DefWindowProc(window, message, wParam, lParam);
}

plat::Window CreateOwnedWindow(std::uint32_t style) {
  return plat::CreateWindow(0, u"NIMBRAOWNERTEST", kTitle, style, 0, 0, 200, 100, plat::kNoWindow, 0,
                            plat::GetModuleInstance(), nullptr);
}

bool NameIs(const plat::Char* name, const wchar_t* expected) {
  return std::wcscmp(reinterpret_cast<const wchar_t*>(name), expected) == 0;
}

void WindowsOneByOneAndTheirProgram() {
  plat::WindowClass windowClass{};
  windowClass.windowProc = PlainProc;
  windowClass.instance = plat::GetModuleInstance();
  windowClass.className = u"NIMBRAOWNERTEST";
  CHECK(plat::RegisterWindowClass(&windowClass));
  // Hidden windows count: a program that hides itself is still running.
  const plat::Window first = CreateOwnedWindow(0);
  const plat::Window second = CreateOwnedWindow(plat::STYLE_VISIBLE);
  CHECK(first != plat::kNoWindow && second != plat::kNoWindow);

  int found = 0;
  bool sawFirst = false;
  bool sawSecond = false;
  for (plat::Window w = plat::FindWindowAfter(plat::kNoWindow, nullptr, kTitle); w != plat::kNoWindow;
       w = plat::FindWindowAfter(w, nullptr, kTitle)) {
    ++found;
    sawFirst = sawFirst || w == first;
    sawSecond = sawSecond || w == second;
  }
  CHECK_EQ(found, 2);
  CHECK(sawFirst && sawSecond);
  CHECK(plat::FindWindowAfter(plat::kNoWindow, u"NIMBRAOWNERTEST", u"another title") == plat::kNoWindow);

  plat::Char name[64];
  CHECK_EQ(plat::GetWindowProgramName(first, name, 64), 18);
  CHECK(NameIs(name, L"win32_backend_test"));               // no folder, no extension
  CHECK_EQ(plat::GetWindowProgramName(first, name, 6), 5);  // cut to the buffer, terminated
  CHECK(NameIs(name, L"win32"));
  CHECK_EQ(plat::GetWindowProgramName(plat::kNoWindow, name, 64), 0);
  CHECK(name[0] == 0);
  // The desktop belongs to the system's shell, not to this program.
  const plat::Window desktop = reinterpret_cast<plat::Window>(GetDesktopWindow());
  if (plat::GetWindowProgramName(desktop, name, 64) > 0) {
    CHECK(!NameIs(name, L"win32_backend_test"));
  }

  CHECK(plat::BringWindowToFront(second));
  CHECK(plat::GetForegroundWindow() == second);

  const std::uint64_t before = plat::GetMonotonicMs();
  plat::SleepOnHostThread(30);
  CHECK(plat::GetMonotonicMs() - before >= 25);

  CHECK(plat::DestroyWindow(first));
  CHECK(plat::DestroyWindow(second));
  CHECK(plat::FindWindowAfter(plat::kNoWindow, nullptr, kTitle) == plat::kNoWindow);
}

}  // namespace

void RunWindowOwnerTests() {
  check::Group("windows one by one, their program, to the front", WindowsOneByOneAndTheirProgram);
}
