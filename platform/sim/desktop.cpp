// The desktop around the programs, as far as a test plays it: session and power events, the window in front
// and the integrity level of its program, the notification area with its icons and balloons, and pop-up
// menus that hold their thread until the test chooses. The default world is the handheld: no notification
// area, one session always at the console, every program at the same level.
#include <algorithm>

#include "platform/sim/desktop.h"
#include "platform/sim/windowing.h"

namespace sim::detail {

// The number the shell's "TaskbarCreated" message has in this world (a registered message's range).
static constexpr std::uint32_t kTaskbarCreated = 0xC0F0;

static DesktopState& DS() {
  return *W().desktop;
}

// Queued for the window's thread as the system posts, without a switch point: callers may be inside the
// scheduler's script or another platform call.
static void PostToWindow(const WindowRec* w, std::uint32_t message, plat::WParam wParam,
                         plat::LParam lParam) {
  if (!w || !w->alive || !w->thread || w->thread->ended) return;
  w->thread->posted.push_back(
      plat::Message{w->handle, message, wParam, lParam, static_cast<std::uint32_t>(W().now)});
}

static void PostToTopLevelWindows(std::uint32_t message, plat::WParam wParam) {
  for (auto& [handle, w] : W().windows->windows) {
    if (w->alive && w->parent == 0 && w->kind != WindowKind::Foreign && w->kind != WindowKind::Control) {
      PostToWindow(w.get(), message, wParam, 0);
    }
  }
}

void NoteForegroundChange() {
  DesktopState& d = DS();
  const plat::Window now = W().windows->foreground;
  if (now == d.lastForeground) return;
  d.lastForeground = now;
  for (plat::Window watcher : d.watchers)
    PostToWindow(FindWindowRec(watcher), plat::MSG_FOREGROUND_CHANGED, now, 0);
}

static NotifyIconState* IconOf(plat::Window window, std::uint32_t id) {
  for (NotifyIconState& icon : DS().icons) {
    if (icon.window == window && icon.id == id) return &icon;
  }
  return nullptr;
}

static std::u16string Cut(const plat::Char* text, std::size_t chars) {
  std::u16string s = Text(text);
  if (s.size() > chars) s.resize(chars);
  return s;
}

static void RecordTip(const NotifyIconState& icon) {
  sim::Effect& e = Record(EffectKind::IconTip);
  e.target = icon.window;
  e.text = icon.tip;
}

static bool IconUserEvent(std::uint32_t event) {
  DesktopState& d = DS();
  if (d.icons.empty()) return false;
  const NotifyIconState& icon = d.icons.front();
  const WindowRec* w = FindWindowRec(icon.window);
  if (!w) return false;
  const auto lParam = static_cast<plat::LParam>((icon.id << 16) | event);
  PostToWindow(w, plat::MSG_NOTIFY_ICON, 0, lParam);
  return true;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

bool WatchDesktopEvents(Window window) {
  SwitchPoint();
  WindowRec* w = OwnWindow(window);
  if (!w || w->thread != Self()) return false;
  auto& watchers = DS().watchers;
  if (std::find(watchers.begin(), watchers.end(), window) == watchers.end()) watchers.push_back(window);
  DS().lastForeground = W().windows->foreground;
  return true;
}

void StopWatchingDesktopEvents(Window window) {
  SwitchPoint();
  std::erase(DS().watchers, window);
}

bool SessionAtConsole() {
  SwitchPoint();
  return DS().atConsole;
}

bool SessionLocked() {
  SwitchPoint();
  return DS().locked;
}

std::uint32_t GetIntegrityLevel(Window window) {
  SwitchPoint();
  if (window == kNoWindow) return INTEGRITY_MEDIUM;
  if (!FindWindowRec(window)) return INTEGRITY_UNKNOWN;
  auto it = DS().integrity.find(window);
  return it == DS().integrity.end() ? INTEGRITY_MEDIUM : it->second;
}

bool HasNotificationArea() {
  SwitchPoint();
  return DS().notificationArea;
}

bool AddNotifyIcon(Window window, std::uint32_t id, Handle icon, const Char* tip) {
  SwitchPoint();
  DesktopState& d = DS();
  if (!d.notificationArea || !OwnWindow(window) || IconOf(window, id) != nullptr) return false;
  d.icons.push_back(sim::NotifyIconState{window, id, icon, Cut(tip, 127)});
  RecordTip(d.icons.back());
  return true;
}

bool SetNotifyIconTip(Window window, std::uint32_t id, const Char* tip) {
  SwitchPoint();
  sim::NotifyIconState* icon = IconOf(window, id);
  if (!icon) return false;
  std::u16string text = Cut(tip, 127);
  if (text != icon->tip) {
    icon->tip = text;
    RecordTip(*icon);
  }
  return true;
}

bool ShowNotifyIconBalloon(Window window, std::uint32_t id, const Char* title, const Char* text) {
  SwitchPoint();
  if (!IconOf(window, id)) return false;
  sim::NotifyIconBalloon balloon{static_cast<std::uint32_t>(W().now), window, id, Cut(title, 63),
                                 Cut(text, 255)};
  sim::Effect& e = Record(sim::EffectKind::IconBalloon);
  e.target = window;
  e.caption = balloon.title;
  e.text = balloon.text;
  DS().balloons.push_back(std::move(balloon));
  return true;
}

bool RemoveNotifyIcon(Window window, std::uint32_t id) {
  SwitchPoint();
  auto& icons = DS().icons;
  return std::erase_if(icons,
                       [&](const sim::NotifyIconState& i) { return i.window == window && i.id == id; }) > 0;
}

std::uint32_t TaskbarCreatedMessage() {
  SwitchPoint();
  return kTaskbarCreated;
}

std::uint32_t ShowPopupMenu(Window owner, std::int32_t x, std::int32_t y, const MenuItem* items,
                            std::uint32_t count, std::uint32_t defaultCommand) {
  SwitchPoint();
  (void)x;
  (void)y;
  DesktopState& d = DS();
  if (!OwnWindow(owner) || items == nullptr || count == 0 || d.popup) return 0;
  auto popup = std::make_shared<PopupRec>();
  popup->info.owner = owner;
  popup->info.defaultCommand = defaultCommand;
  for (std::uint32_t i = 0; i < count; ++i)
    popup->info.items.push_back({items[i].command, Text(items[i].text)});
  d.popup = popup;
  Activate(owner);
  ModalLoop([popup] { return popup->closed; }, "a pop-up menu to be closed");
  if (DS().popup == popup) DS().popup.reset();
  return popup->closed ? popup->chosen : 0;
}

int GetSerialPortUserName(const Char* name, Char* buffer, int chars) {
  SwitchPoint();
  if (!name || !buffer || chars <= 0) return 0;
  std::u16string text = Text(name);
  auto mapped = DS().portUserNames.find(Fold(text));
  if (mapped != DS().portUserNames.end()) {
    text = mapped->second;
  } else if (!text.empty() && text.back() == u':') {
    text.pop_back();
  }
  return CopyOut(text, buffer, chars);
}

}  // namespace plat

namespace sim {

using namespace detail;

void SessionEventAt(std::uint32_t atMs, plat::WParam code) {
  ScheduleAt(atMs, [code] {
    if (code == plat::SESSION_CONSOLE_CONNECT) DS().atConsole = true;
    if (code == plat::SESSION_CONSOLE_DISCONNECT || code == plat::SESSION_REMOTE_CONNECT)
      DS().atConsole = false;
    if (code == plat::SESSION_LOCK) DS().locked = true;
    if (code == plat::SESSION_UNLOCK) DS().locked = false;
    for (plat::Window watcher : DS().watchers)
      PostToWindow(FindWindowRec(watcher), plat::MSG_SESSION_CHANGE, code, 0);
  });
}

void PowerEventAt(std::uint32_t atMs, plat::WParam code) {
  ScheduleAt(atMs, [code] { PostToTopLevelWindows(plat::MSG_POWER, code); });
}

void SetSessionAtConsole(bool atConsole) {
  DS().atConsole = atConsole;
}

void SetSessionLocked(bool locked) {
  DS().locked = locked;
}

std::vector<plat::Window> DesktopEventWatchers() {
  return DS().watchers;
}

void SetWindowIntegrity(plat::Window window, std::uint32_t level) {
  DS().integrity[window] = level;
}

void SetNotificationArea(bool present) {
  DS().notificationArea = present;
}

void SetSerialPortUserName(const std::u16string& port, const std::u16string& userName) {
  DS().portUserNames[Fold(port)] = userName;
}

std::vector<NotifyIconState> NotifyIcons() {
  return DS().icons;
}

std::u16string NotifyIconTip() {
  return DS().icons.empty() ? std::u16string{} : DS().icons.front().tip;
}

std::vector<NotifyIconBalloon> NotifyIconBalloons() {
  return DS().balloons;
}

bool ClickNotifyIcon() {
  return IconUserEvent(plat::ICON_EVENT_SELECT);
}

bool RightClickNotifyIcon() {
  return IconUserEvent(plat::ICON_EVENT_CONTEXT_MENU);
}

void RestartShell() {
  DS().icons.clear();
  PostToTopLevelWindows(kTaskbarCreated, 0);
}

bool PopupMenuOpen(PopupMenuInfo* out) {
  const auto& popup = DS().popup;
  if (!popup) return false;
  if (out) *out = popup->info;
  return true;
}

bool ChoosePopupMenuItem(std::uint32_t command) {
  auto popup = DS().popup;
  if (!popup) return false;
  if (command != 0) {
    bool listed = false;
    for (const auto& item : popup->info.items) listed = listed || (item.first == command && command != 0);
    if (!listed) return false;
  }
  popup->chosen = command;
  popup->closed = true;
  DS().popup.reset();
  return true;
}

}  // namespace sim
