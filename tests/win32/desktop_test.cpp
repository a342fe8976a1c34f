// The desktop around the program through the platform layer: integrity levels read from tokens, the window
// in front reported to the window that watches, the session's place at the console, the notification icon
// and its pop-up menu.
//
// Wine has neither integrity levels that differ between programs nor sessions: the lookups are checked on
// this process, and a level above ours is the simulator's to show.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cstdio>

#include "platform/win32/session_lock.h"

#include "tests/win32/check.h"
#include "tests/win32/test_window.h"
#include "tests/win32/tests.h"

namespace {

struct Seen {
  int foregroundChanges = 0;
  plat::Window lastForeground = plat::kNoWindow;
};
Seen g_seen;

plat::LResult WatchingProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                           plat::LParam lParam) {
  if (message == plat::MSG_FOREGROUND_CHANGED) {
    ++g_seen.foregroundChanges;
    g_seen.lastForeground = static_cast<plat::Window>(wParam);
    return 0;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}

plat::Window CreateDesktopTestWindow(std::uint32_t style) {
  static bool registered = false;
  if (!registered) {
    plat::WindowClass windowClass{};
    windowClass.windowProc = WatchingProc;
    windowClass.instance = plat::GetModuleInstance();
    windowClass.className = u"NIMBRADESKTOPTEST";
    registered = plat::RegisterWindowClass(&windowClass);
  }
  return plat::CreateWindow(0, u"NIMBRADESKTOPTEST", u"Nimbra Desktop Test", style, 0, 0, 200, 100,
                            plat::kNoWindow, 0, plat::GetModuleInstance(), nullptr);
}

bool IsLevel(std::uint32_t level) {
  return level >= plat::INTEGRITY_LOW && level <= plat::INTEGRITY_SYSTEM + 0x1000;
}

void IntegrityOfOurOwnProcess() {
  const std::uint32_t own = plat::GetIntegrityLevel(plat::kNoWindow);
  std::printf("  our integrity level: 0x%04x\n", static_cast<unsigned>(own));
  CHECK(IsLevel(own));
  // A window of ours is at our level: the driver never warns about its own windows.
  const plat::Window window = CreateDesktopTestWindow(0);
  CHECK(window != plat::kNoWindow);
  CHECK_EQ(plat::GetIntegrityLevel(window), own);
  plat::DestroyWindow(window);
  CHECK_EQ(plat::GetIntegrityLevel(window), plat::INTEGRITY_UNKNOWN);  // gone: nothing to tell by
  // The desktop's own window belongs to another process of this user, at a level that can be read.
  CHECK(IsLevel(plat::GetIntegrityLevel(reinterpret_cast<plat::Window>(GetDesktopWindow()))) ||
        plat::GetIntegrityLevel(reinterpret_cast<plat::Window>(GetDesktopWindow())) ==
            plat::INTEGRITY_UNKNOWN);
}

void ForegroundChangesReachTheWatchingWindow() {
  const plat::Window watcher = CreateDesktopTestWindow(0);
  CHECK(watcher != plat::kNoWindow);
  g_seen = Seen{};
  const bool sessions = plat::WatchDesktopEvents(watcher);
  std::printf("  session notifications registered: %s; at the console: %s\n", sessions ? "yes" : "no",
              plat::SessionAtConsole() ? "yes" : "no");
  // Sessions do not exist under Wine: a program there is at its only console, and the driver must type.
  CHECK(plat::SessionAtConsole());

  testwin::EditWindow first = testwin::OpenEditWindow(L"Nimbra Foreground One", 0);
  testwin::EditWindow second = testwin::OpenEditWindow(L"Nimbra Foreground Two", 0);
  testwin::Pump(100);
  g_seen = Seen{};
  CHECK(plat::BringWindowToFront(reinterpret_cast<plat::Window>(first.frame)));
  testwin::Pump(200);
  // Whether Wine raises the event itself at a change of the foreground window is its business; the hook is
  // checked with the event raised as the system raises it.
  std::printf("  foreground events raised by the system here: %d\n", g_seen.foregroundChanges);
  g_seen = Seen{};
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, second.frame, OBJID_WINDOW, CHILDID_SELF);
  testwin::Pump(200);
  CHECK_EQ(g_seen.foregroundChanges, 1);
  CHECK(g_seen.lastForeground == reinterpret_cast<plat::Window>(second.frame));
  // Events of a part of a window (its caret, a child) are not a change of the window in front.
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, second.edit, OBJID_CARET, CHILDID_SELF);
  NotifyWinEvent(EVENT_OBJECT_FOCUS, second.edit, OBJID_CLIENT, CHILDID_SELF);
  testwin::Pump(200);
  const int changes = g_seen.foregroundChanges;
  CHECK_EQ(changes, 1);

  plat::StopWatchingDesktopEvents(watcher);
  NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, first.frame, OBJID_WINDOW, CHILDID_SELF);
  testwin::Pump(200);
  CHECK_EQ(g_seen.foregroundChanges, changes);

  testwin::Close(&first);
  testwin::Close(&second);
  plat::DestroyWindow(watcher);
}

struct LockCase {
  const char* what;
  LONG flags;
  DWORD major;
  DWORD minor;
  bool locked;
};

// The documented meaning of the extended session information's flags on every system that has it, and what a
// system that cannot say (the unknown state, a version that could not be read) means: no lock.
const LockCase kLockCases[] = {
    {"locked, Windows 10", win32::kSessionStateLock, 10, 0, true},
    {"unlocked, Windows 10", win32::kSessionStateUnlock, 10, 0, false},
    {"locked, Windows 8", win32::kSessionStateLock, 6, 2, true},
    {"unlocked, Windows 8.1", win32::kSessionStateUnlock, 6, 3, false},
    {"locked, Windows 7 says unlock", win32::kSessionStateUnlock, 6, 1, true},
    {"unlocked, Windows 7 says lock", win32::kSessionStateLock, 6, 1, false},
    {"unknown, Windows 10", win32::kSessionStateUnknown, 10, 0, false},
    {"unknown, Windows 7", win32::kSessionStateUnknown, 6, 1, false},
    {"lock, version unread", win32::kSessionStateLock, 0, 0, false},
    {"unlock, version unread", win32::kSessionStateUnlock, 0, 0, false},
};

void TheSessionsLock() {
  for (const LockCase& c : kLockCases) {
    if (win32::SessionFlagsSayLocked(c.flags, c.major, c.minor) != c.locked) {
      std::printf("  wrong: %s\n", c.what);
      CHECK(false);
    }
  }
  // Wine has no locked screen: whether it answers the query or not, this session is not locked, and a driver
  // started here types.
  CHECK(!plat::SessionLocked());
}

// Ends the menu that the test opened, from a timer that its modal loop runs.
void CALLBACK EndTheMenu(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  EndMenu();
}

void IconAndItsMenu() {
  CHECK(plat::HasNotificationArea());
  const std::uint32_t taskbarCreated = plat::TaskbarCreatedMessage();
  CHECK(taskbarCreated >= 0xC000 && taskbarCreated <= 0xFFFF);
  CHECK_EQ(plat::TaskbarCreatedMessage(), taskbarCreated);

  const plat::Window window = CreateDesktopTestWindow(0);
  const auto icon = reinterpret_cast<plat::Handle>(LoadIconW(nullptr, IDI_APPLICATION));
  const bool added = plat::AddNotifyIcon(window, 7, icon, u"Nimbra keyboard: reading COM1");
  std::printf("  icon added: %s\n", added ? "yes" : "no");
  // Wine's desktop shell keeps a notification area; an icon of a window it knows is accepted.
  CHECK(added);
  if (added) {
    CHECK(!plat::AddNotifyIcon(window, 7, icon, u"twice"));
    CHECK(plat::SetNotifyIconTip(window, 7, u"Nimbra keyboard: paused"));
    // A tip longer than the area holds is cut, not refused.
    plat::Char longTip[300];
    for (int i = 0; i < 299; ++i) longTip[i] = u'x';
    longTip[299] = 0;
    CHECK(plat::SetNotifyIconTip(window, 7, longTip));
    CHECK(plat::ShowNotifyIconBalloon(window, 7, u"Nimbra keyboard",
                                      u"Keys cannot reach regedit while it runs as administrator."));
    CHECK(plat::RemoveNotifyIcon(window, 7));
  }
  CHECK(!plat::RemoveNotifyIcon(window, 7));
  CHECK(!plat::SetNotifyIconTip(window, 7, u"gone"));

  // The menu holds the thread in its own loop until it is closed; nothing chosen gives 0.
  const plat::MenuItem items[] = {{1, u"Settings"}, {2, u"Pause keyboard"}, {0, nullptr}, {3, u"Exit"}};
  SetTimer(reinterpret_cast<HWND>(window), 1, 300, EndTheMenu);
  const DWORD start = GetTickCount();
  CHECK_EQ(plat::ShowPopupMenu(window, 100, 100, items, 4, 1), 0u);
  CHECK(GetTickCount() - start < 5000);
  CHECK_EQ(plat::ShowPopupMenu(window, 100, 100, nullptr, 0, 0), 0u);
  testwin::Pump(50);
  plat::DestroyWindow(window);
}

}  // namespace

void RunDesktopTests() {
  check::Group("integrity levels of our own process", IntegrityOfOurOwnProcess);
  check::Group("the window in front, reported to the watching window",
               ForegroundChangesReachTheWatchingWindow);
  check::Group("notification icon and its menu", IconAndItsMenu);
  check::Group("the session's lock, as each system version reports it", TheSessionsLock);
}
