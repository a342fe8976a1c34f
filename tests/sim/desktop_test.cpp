// The desktop around the programs as the simulator plays it: who gets session, power and foreground
// messages, the notification area's icons with their tips in the trace, and the pop-up menu that holds its
// thread until the test chooses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

struct Seen {
  plat::Window window;
  std::uint32_t message;
  plat::WParam wParam;
  plat::LParam lParam;
};
std::vector<Seen> g_seen;
std::uint32_t g_menuChoice = 0xFFFF;

constexpr std::uint32_t kShowMenu = plat::MSG_USER + 5;

plat::LResult DesktopProc(plat::Window w, std::uint32_t m, plat::WParam wp, plat::LParam lp) {
  if (m == plat::MSG_SESSION_CHANGE || m == plat::MSG_POWER || m == plat::MSG_FOREGROUND_CHANGED ||
      m == plat::MSG_NOTIFY_ICON || m == plat::MSG_USER || m >= 0xC000) {
    g_seen.push_back({w, m, wp, lp});
  }
  if (m == kShowMenu) {
    const plat::MenuItem items[] = {{1, u"Settings"}, {0, nullptr}, {3, u"Exit"}};
    g_menuChoice = plat::ShowPopupMenu(w, 10, 20, items, 3, 1);
  }
  return plat::DefWindowProc(w, m, wp, lp);
}

// A program with one hidden top-level window that watches desktop events when `watch`.
plat::Window StartWindowProgram(const std::string& name, bool watch) {
  static plat::Window made;
  made = plat::kNoWindow;
  sim::StartProgram(name, [watch](plat::Instance instance) {
    plat::WindowClass wc{};
    wc.windowProc = DesktopProc;
    wc.instance = instance;
    wc.className = u"DESK";
    plat::RegisterWindowClass(&wc);
    made = plat::CreateWindow(0, u"DESK", u"Desk", 0, 0, 0, 10, 10, 0, 0, instance, nullptr);
    if (watch) plat::WatchDesktopEvents(made);
    plat::Message m;
    while (plat::GetMessage(&m)) plat::DispatchMessage(&m);
    return 0;
  });
  sim::RunFor(10);
  return made;
}

std::vector<plat::WParam> Got(plat::Window w, std::uint32_t message) {
  std::vector<plat::WParam> out;
  for (const Seen& s : g_seen) {
    if (s.window == w && s.message == message) out.push_back(s.wParam);
  }
  return out;
}

TEST(Desktop, SessionsGoToWatchersOnlyAndPowerToEveryTopLevelWindow) {
  sim::Reset();
  g_seen.clear();
  const plat::Window watcher = StartWindowProgram("driver", true);
  const plat::Window other = StartWindowProgram("other", false);
  ASSERT_NE(watcher, plat::kNoWindow);
  EXPECT_EQ(sim::DesktopEventWatchers(), std::vector<plat::Window>{watcher});

  EXPECT_TRUE(plat::SessionAtConsole());
  EXPECT_FALSE(plat::SessionLocked());
  sim::SessionEventAt(20, plat::SESSION_LOCK);
  sim::SessionEventAt(30, plat::SESSION_CONSOLE_DISCONNECT);
  sim::PowerEventAt(40, plat::POWER_SUSPEND);
  sim::RunUntil(50);
  EXPECT_EQ(Got(watcher, plat::MSG_SESSION_CHANGE),
            (std::vector<plat::WParam>{plat::SESSION_LOCK, plat::SESSION_CONSOLE_DISCONNECT}));
  EXPECT_TRUE(Got(other, plat::MSG_SESSION_CHANGE).empty());
  EXPECT_EQ(Got(watcher, plat::MSG_POWER), std::vector<plat::WParam>{plat::POWER_SUSPEND});
  EXPECT_EQ(Got(other, plat::MSG_POWER), std::vector<plat::WParam>{plat::POWER_SUSPEND});
  EXPECT_FALSE(plat::SessionAtConsole());
  EXPECT_TRUE(plat::SessionLocked()) << "a switch of user leaves the screen locked";
  sim::SessionEventAt(60, plat::SESSION_CONSOLE_CONNECT);
  sim::RunUntil(70);
  EXPECT_TRUE(plat::SessionAtConsole());
  EXPECT_TRUE(plat::SessionLocked());
  sim::SessionEventAt(80, plat::SESSION_UNLOCK);
  sim::RunUntil(90);
  EXPECT_FALSE(plat::SessionLocked());
}

TEST(Desktop, ForegroundChangesArePostedOncePerChangeWithTheirLevel) {
  sim::Reset();
  g_seen.clear();
  const plat::Window watcher = StartWindowProgram("driver", true);
  const plat::Window editor = sim::AddForeignWindow(u"RegEdit", u"Registry Editor");
  const plat::Window notepad = sim::AddForeignWindow(u"Notepad", u"Untitled");
  sim::SetWindowIntegrity(editor, plat::INTEGRITY_HIGH);
  g_seen.clear();

  sim::SetForegroundWindow(editor);
  sim::SetForegroundWindow(editor);  // no change
  sim::SetForegroundWindow(notepad);
  sim::SetForegroundWindow(plat::kNoWindow);
  sim::RunFor(10);
  EXPECT_EQ(
      Got(watcher, plat::MSG_FOREGROUND_CHANGED),
      (std::vector<plat::WParam>{static_cast<plat::WParam>(editor), static_cast<plat::WParam>(notepad), 0}));
  EXPECT_EQ(plat::GetIntegrityLevel(editor), plat::INTEGRITY_HIGH);
  EXPECT_EQ(plat::GetIntegrityLevel(notepad), plat::INTEGRITY_MEDIUM);
  EXPECT_EQ(plat::GetIntegrityLevel(plat::kNoWindow), plat::INTEGRITY_MEDIUM);
  sim::CloseForeignWindow(editor);
  EXPECT_EQ(plat::GetIntegrityLevel(editor), plat::INTEGRITY_UNKNOWN);
}

TEST(Desktop, IconsExistOnlyWithANotificationAreaAndTheirTipsAreTraced) {
  sim::Reset();
  const plat::Window w = StartWindowProgram("driver", false);
  EXPECT_FALSE(plat::HasNotificationArea());
  EXPECT_FALSE(plat::AddNotifyIcon(w, 1, 0, u"tip")) << "the handheld has no notification area";

  sim::SetNotificationArea(true);
  ASSERT_TRUE(plat::AddNotifyIcon(w, 1, 0, u"first"));
  EXPECT_FALSE(plat::AddNotifyIcon(w, 1, 0, u"again")) << "one icon per window and id";
  EXPECT_TRUE(plat::SetNotifyIconTip(w, 1, u"first"));  // unchanged: not traced again
  const std::u16string longTip(200, u'x');
  EXPECT_TRUE(plat::SetNotifyIconTip(w, 1, longTip.c_str()));
  EXPECT_EQ(sim::NotifyIconTip(), longTip.substr(0, 127));
  EXPECT_TRUE(plat::ShowNotifyIconBalloon(w, 1, u"Title", u"Text"));
  ASSERT_EQ(sim::NotifyIconBalloons().size(), 1u);
  EXPECT_EQ(sim::NotifyIconBalloons()[0].text, u"Text");
  EXPECT_FALSE(plat::ShowNotifyIconBalloon(w, 2, u"Title", u"no such icon"));

  std::vector<sim::Effect> tips;
  for (const sim::Effect& e : sim::Trace()) {
    if (e.kind == sim::EffectKind::IconTip) tips.push_back(e);
  }
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(sim::FormatTrace({tips[0]}), std::to_string(tips[0].atMs) + " icon \"first\"\n");

  EXPECT_TRUE(plat::RemoveNotifyIcon(w, 1));
  EXPECT_FALSE(plat::RemoveNotifyIcon(w, 1));
  EXPECT_TRUE(sim::NotifyIcons().empty());
}

TEST(Desktop, ShellRestartDropsTheIconsAndTellsEveryTopLevelWindow) {
  sim::Reset();
  g_seen.clear();
  sim::SetNotificationArea(true);
  const plat::Window w = StartWindowProgram("driver", false);
  ASSERT_TRUE(plat::AddNotifyIcon(w, 1, 0, u"tip"));
  sim::RestartShell();
  sim::RunFor(10);
  EXPECT_TRUE(sim::NotifyIcons().empty());
  EXPECT_EQ(Got(w, plat::TaskbarCreatedMessage()).size(), 1u);
}

TEST(Desktop, ClicksReachTheIconsWindowAndTheMenuHoldsItsThreadUntilClosed) {
  sim::Reset();
  g_seen.clear();
  sim::SetNotificationArea(true);
  const plat::Window w = StartWindowProgram("driver", false);
  EXPECT_FALSE(sim::ClickNotifyIcon()) << "no icon yet";
  ASSERT_TRUE(plat::AddNotifyIcon(w, 9, 0, u"tip"));
  ASSERT_TRUE(sim::ClickNotifyIcon());
  ASSERT_TRUE(sim::RightClickNotifyIcon());
  sim::RunFor(10);
  std::vector<plat::LParam> events;
  for (const Seen& s : g_seen) {
    if (s.window == w && s.message == plat::MSG_NOTIFY_ICON) events.push_back(s.lParam);
  }
  const std::vector<plat::LParam> expected = {(9 << 16) | plat::ICON_EVENT_SELECT,
                                              (9 << 16) | plat::ICON_EVENT_CONTEXT_MENU};
  EXPECT_EQ(events, expected) << "the event in the low word, the icon's id in the high word";

  ASSERT_TRUE(plat::PostMessage(w, kShowMenu, 0, 0));
  sim::RunFor(10);
  sim::PopupMenuInfo menu;
  ASSERT_TRUE(sim::PopupMenuOpen(&menu));
  EXPECT_EQ(menu.owner, w);
  EXPECT_EQ(menu.defaultCommand, 1u);
  ASSERT_EQ(menu.items.size(), 3u);
  EXPECT_EQ(menu.items[1].first, 0u) << "the separator";
  EXPECT_EQ(plat::GetForegroundWindow(), w) << "the owner comes to the front with its menu";

  // The owner's thread keeps handling its messages while the menu is open.
  g_seen.clear();
  ASSERT_TRUE(plat::PostMessage(w, plat::MSG_USER, 4, 0));
  sim::RunFor(10);
  EXPECT_EQ(Got(w, plat::MSG_USER), std::vector<plat::WParam>{4});
  EXPECT_EQ(g_menuChoice, 0xFFFFu) << "still open";

  EXPECT_FALSE(sim::ChoosePopupMenuItem(7)) << "no such item";
  EXPECT_TRUE(sim::ChoosePopupMenuItem(3));
  sim::RunFor(10);
  EXPECT_EQ(g_menuChoice, 3u);
  EXPECT_FALSE(sim::PopupMenuOpen());
  EXPECT_TRUE(sim::Errors().empty());
}

TEST(Desktop, PortNamesAsTheUserKnowsThem) {
  sim::Reset();
  plat::Char name[16];
  EXPECT_EQ(plat::GetSerialPortUserName(u"COM1:", name, 16), 4);
  EXPECT_EQ(std::u16string(name), u"COM1");
  sim::SetSerialPortUserName(u"com1:", u"COM12");
  EXPECT_EQ(plat::GetSerialPortUserName(u"COM1:", name, 16), 5);
  EXPECT_EQ(std::u16string(name), u"COM12");
  EXPECT_EQ(plat::GetSerialPortUserName(u"COM1:", name, 3), 2) << "cut to the buffer, terminated";
  EXPECT_EQ(std::u16string(name), u"CO");
}

}  // namespace
