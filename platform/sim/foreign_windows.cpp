// Windows of other programs, which a test plays: they exist by class and title, take the foreground when the
// script says so, and keep every message given to them.
#include <optional>

#include "platform/sim/windowing.h"

namespace sim::detail {

static void Close(WindowRec* w) {
  w->alive = false;
  w->visible = false;
  ForgetActivation(w->handle);
}

static plat::Window AddForeign(const std::u16string& className, const std::u16string& title) {
  WindowRec* w = NewWindowRec(WindowKind::Foreign, className, title, 0);
  w->visible = true;
  return w->handle;
}

// The newest top-level window with exactly this title, ours or another program's.
static WindowRec* TopLevelByTitle(const std::u16string& title) {
  auto& all = W().windows->windows;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    WindowRec* w = it->second.get();
    if (w->alive && w->parent == 0 && w->kind != WindowKind::Control && w->title == title) return w;
  }
  return nullptr;
}

}  // namespace sim::detail

namespace sim {

using namespace detail;

plat::Window AddForeignWindow(const std::u16string& className, const std::u16string& title) {
  return AddForeign(className, title);
}

void CloseForeignWindow(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  if (w && w->kind == WindowKind::Foreign) Close(w);
}

void AddForeignWindowAt(std::uint32_t atMs, const std::u16string& className, const std::u16string& title) {
  ScheduleAt(atMs, [className, title] { AddForeign(className, title); });
}

void CloseWindowsAt(std::uint32_t atMs, const std::u16string* className, const std::u16string* title) {
  std::optional<std::u16string> cls, text;
  if (className) cls = *className;
  if (title) text = *title;
  ScheduleAt(atMs, [cls, text] {
    for (auto& [h, w] : W().windows->windows) {
      if (!w->alive || w->kind != WindowKind::Foreign) continue;
      if (cls && w->className != *cls) continue;
      if (text && w->title != *text) continue;
      Close(w.get());
    }
  });
}

void SetForegroundWindow(plat::Window window) {
  if (window == plat::kNoWindow) {
    W().windows->foreground = 0;
    NoteForegroundChange();
    return;
  }
  Activate(window);
}

void SetForeignTitleReadTime(std::uint32_t ms) {
  W().windows->foreignTitleReadMs = ms;
}

void SetForegroundTitleAt(std::uint32_t atMs, const std::u16string* title) {
  std::optional<std::u16string> text;
  if (title) text = *title;
  ScheduleAt(atMs, [text] {
    if (!text) {
      W().windows->foreground = 0;
      NoteForegroundChange();
      return;
    }
    WindowRec* w = TopLevelByTitle(*text);
    Activate(w ? w->handle : AddForeign(u"", *text));
  });
}

plat::Window FindAnyWindow(const std::u16string* className, const std::u16string* title) {
  auto& all = W().windows->windows;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    WindowRec* w = it->second.get();
    if (!w->alive) continue;
    if (className && w->className != *className) continue;
    if (title && w->title != *title) continue;
    return w->handle;
  }
  return plat::kNoWindow;
}

std::vector<plat::Message> ForeignWindowMessages(plat::Window window) {
  auto& all = W().windows->windows;
  auto it = all.find(window);
  return it == all.end() ? std::vector<plat::Message>{} : it->second->foreignMessages;
}

}  // namespace sim
