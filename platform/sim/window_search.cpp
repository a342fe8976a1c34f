// Going through the top-level windows one by one, the program that owns a window, and bringing a window to
// the front: what a program needs to tell its own windows from another program's with the same title.
#include "platform/sim/windowing.h"

namespace plat {

using namespace sim::detail;

Window FindWindowAfter(Window after, const Char* className, const Char* title) {
  SwitchPoint();
  const std::u16string cls = sim::detail::Text(className);
  const std::u16string text = sim::detail::Text(title);
  bool passed = after == kNoWindow;
  auto& all = W().windows->windows;
  // Newest first, as FindWindow looks.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    WindowRec* w = it->second.get();
    if (!passed) {
      passed = w->handle == after;
      continue;
    }
    if (!w->alive || w->parent != 0 || w->kind == WindowKind::Control) continue;
    if (className && !SameText(w->className, cls)) continue;
    if (title && !SameText(w->title, text)) continue;
    return w->handle;
  }
  return kNoWindow;
}

int GetWindowProgramName(Window window, Char* buffer, int chars) {
  SwitchPoint();
  WindowRec* w = FindWindowRec(window);
  const std::string name = (w && w->program) ? w->program->name : std::string();
  return CopyOut(Widen(name), buffer, chars);
}

bool BringWindowToFront(Window window) {
  SwitchPoint();
  if (!FindWindowRec(window)) return false;
  Activate(window);
  return true;
}

// The handheld has no foreground lock: every program may come to the front, so there is nothing to hand on.
bool AllowForegroundOf(Window window) {
  SwitchPoint();
  return FindWindowRec(window) != nullptr;
}

}  // namespace plat
