// Window records: classes, creation and destruction, visibility, activation and the foreground, titles,
// enabled state and focus. A destroyed window keeps its record (marked dead) for the world's life, so a
// procedure that destroys its own window never runs on freed memory.
#include "platform/sim/windowing.h"

namespace sim::detail {

// Resolves handles to records in one map of the world; a dead record resolves to nothing, so code
// that has run a window procedure must check the record again. Creation adds a record, sends the
// create message and only then shows the window if its style asks for it; destruction sends the
// destroy message, takes children and owned windows down and buries the record. Activate and
// ForgetActivation keep the foreground, the activation order and the threads' active windows in
// step. Most plat calls start with a switch point, where other threads may change windows before
// the lookup; the sim functions at the end read without one.
static WindowState& WS() {
  return *W().windows;
}

// A window that is being destroyed is still found until Bury marks it dead, so its procedure can
// use its own handle while it handles the destroy message.
WindowRec* FindWindowRec(plat::Window window) {
  auto& all = WS().windows;
  auto it = all.find(window);
  return (it == all.end() || !it->second->alive) ? nullptr : it->second.get();
}

WindowRec* OwnWindow(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return (w && w->kind != WindowKind::Foreign) ? w : nullptr;
}

// The new record is hidden and has no thread, program or procedure; the caller must set them
// before it sends the window a message.
WindowRec* NewWindowRec(WindowKind kind, const std::u16string& className, const std::u16string& title,
                        plat::Window parent) {
  auto& state = WS();
  auto owned = std::make_unique<WindowRec>();
  WindowRec* w = owned.get();
  w->handle = state.nextWindow;
  // Handles only rise: 0x10010, then 0x10020. A stale handle therefore never names a newer window,
  // and the map's key order is the order of creation, which FindWindow uses.
  state.nextWindow += 0x10;
  w->kind = kind;
  w->className = className;
  w->title = title;
  w->parent = parent;
  if (WindowRec* p = FindWindowRec(parent)) p->children.push_back(w->handle);
  state.windows[w->handle] = std::move(owned);
  return w;
}

void Activate(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  if (!w) return;
  // Only top-level windows are activated, so a child passes the activation up. A dead parent ends
  // the climb at the last living window.
  while (w->parent) {
    WindowRec* p = FindWindowRec(w->parent);
    if (!p) break;
    w = p;
  }
  auto& order = WS().activation;
  // Each window stands in the order once: activating A in [A, B, C] gives [B, C, A].
  std::erase(order, w->handle);
  order.push_back(w->handle);
  WS().foreground = w->handle;
  // Another program's window has no thread; it takes the foreground while our threads keep their
  // active windows.
  if (w->thread) w->thread->active = w->handle;
  NoteForegroundChange();
}

// Activation falls back to the window that had it before, as when a window goes away on the handheld.
void ForgetActivation(plat::Window window) {
  auto& state = WS();
  std::erase(state.activation, window);
  // Takes the latest visible window, of any thread when `thread` is null. With the order [A, B,
  // C], where B belongs to another thread than A and C, the loss of C gives the foreground to B
  // but makes A the active window of C's thread.
  auto fallback = [&state](Thread* thread) -> plat::Window {
    for (auto it = state.activation.rbegin(); it != state.activation.rend(); ++it) {
      WindowRec* w = FindWindowRec(*it);
      if (w && w->visible && (!thread || w->thread == thread)) return w->handle;
    }
    return 0;
  };
  if (state.foreground == window) state.foreground = fallback(nullptr);
  for (auto& t : W().threads) {
    if (t->active == window) t->active = fallback(t.get());
    // Focus has no order to fall back on, so it is simply cleared.
    if (t->focus == window) t->focus = 0;
  }
  NoteForegroundChange();
}

static bool IsTopLevel(const WindowRec* w) {
  return w->parent == 0;
}

static void KillWindowTimers(plat::Window window);

// Sends no message. It takes the window out of its parent's list, so a caller must not be walking
// that list.
static void Bury(WindowRec* w) {
  w->alive = false;
  w->visible = false;
  ForgetActivation(w->handle);
  KillWindowTimers(w->handle);
  if (WindowRec* p = FindWindowRec(w->parent)) std::erase(p->children, w->handle);
}

// Destroys a window of the calling thread: the destroy message goes to the window first, then its children
// and owned windows go the same way.
static void DestroyTree(WindowRec* w) {
  // Stops a second pass when a procedure destroys its own window while handling the destroy
  // message, or when an earlier step already took this window down.
  if (w->destroying || !w->alive) return;
  w->destroying = true;
  // Hidden before the message, so the procedure already sees the foreground and active window that
  // follow.
  if (w->visible) {
    w->visible = false;
    ForgetActivation(w->handle);
  }
  CallProc(w, plat::MSG_DESTROY, 0, 0);
  // A copy, because each child erases itself from w->children when it is buried. The lookup in the
  // loop passes over children that died meanwhile.
  std::vector<plat::Window> children = w->children;
  for (plat::Window c : children) {
    if (WindowRec* child = FindWindowRec(c)) DestroyTree(child);
  }
  // Collected before the first one is destroyed, since their procedures may create or destroy
  // windows. The pointers stay valid because dead records remain in the map.
  std::vector<WindowRec*> owned;
  for (auto& [h, other] : WS().windows) {
    if (other->alive && other->owner == w->handle && other->kind != WindowKind::Foreign)
      owned.push_back(other.get());
  }
  for (WindowRec* o : owned) DestroyTree(o);
  Bury(w);
}

void DropWindowsOfThread(Thread* t) {
  for (auto& [h, w] : WS().windows) {
    if (w->alive && w->thread == t) Bury(w.get());
  }
  t->posted.clear();
}

// Classes belong to a program, so two programs can use the same name. The result points into a
// vector and holds only until the next registration.
static ClassRec* FindClass(Program* program, const std::u16string& name) {
  for (auto& c : WS().classes) {
    if (c.program == program && SameText(c.name, name)) return &c;
  }
  return nullptr;
}

static void KillWindowTimers(plat::Window window) {
  std::erase_if(W().timers->timers, [window](const TimerRec& t) { return t.window == window; });
}

// False for null and for a chain that is broken by a dead parent.
bool VisibleWithParents(const WindowRec* w) {
  while (w) {
    if (!w->visible) return false;
    if (!w->parent) return true;
    w = FindWindowRec(w->parent);
  }
  return false;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

bool RegisterWindowClass(const WindowClass* windowClass) {
  SwitchPoint();
  if (!windowClass || !windowClass->className || !windowClass->windowProc) return false;
  Program* program = Self()->program;
  std::u16string name = Text(windowClass->className);
  // Names compare without case, so a program that registered "Main" is refused "MAIN".
  if (name.empty() || FindClass(program, name)) return false;
  ClassRec c;
  c.name = name;
  c.proc = windowClass->windowProc;
  c.style = windowClass->style;
  c.program = program;
  c.icon = windowClass->icon;
  c.background = windowClass->background;
  WS().classes.push_back(c);
  return true;
}

Window CreateWindow(std::uint32_t exStyle, const Char* className, const Char* title, std::uint32_t style,
                    std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, Window parent,
                    Handle menu, Instance instance, void* createParam) {
  SwitchPoint();
  (void)menu;
  (void)instance;
  Thread* self = Self();
  std::u16string cls = Text(className);
  // A class that the program registered wins over a built-in control of the same name.
  ClassRec* c = FindClass(self->program, cls);
  sim::ControlKind control = ControlKindOf(cls, style);
  if (!c && control == sim::ControlKind::None) return kNoWindow;
  if (parent && !FindWindowRec(parent)) return kNoWindow;
  // Comes after the checks on class and parent, so a call that fails those does not use up one of
  // the requested failures.
  if (W().failCreateWindow > 0) {
    --W().failCreateWindow;
    return kNoWindow;
  }
  constexpr std::uint32_t kChild = 0x40000000;
  // Without the child style, the given parent becomes the owner and the window is top-level.
  bool child = parent && (style & kChild);
  WindowRec* w = NewWindowRec(c ? WindowKind::Plain : WindowKind::Control, c ? c->name : cls, Text(title),
                              child ? parent : 0);
  if (!child) w->owner = parent;
  w->proc = c ? c->proc : ControlWindowProc;
  w->control = c ? sim::ControlKind::None : control;
  w->thread = self;
  w->program = self->program;
  w->style = style;
  w->exStyle = exStyle;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  w->enabled = (style & 0x08000000) == 0;
  // An answer of -1 refuses the creation; the window still gets its destroy message. The class
  // pointer must not be used from here on, as the procedure may register classes and move the
  // vector.
  if (CallProc(w, MSG_CREATE, 0, reinterpret_cast<LParam>(createParam)) == -1) {
    DestroyTree(w);
    return kNoWindow;
  }
  // The procedure may have destroyed the window while handling the create message.
  if (!w->alive) return kNoWindow;
  if (style & STYLE_VISIBLE) {
    w->visible = true;
    if (IsTopLevel(w)) Activate(w->handle);
  }
  return w->handle;
}

bool DestroyWindow(Window window) {
  SwitchPoint();
  WindowRec* w = OwnWindow(window);
  // As on the handheld, only the thread that owns a window can destroy it.
  if (!w || w->thread != Self()) return false;
  DestroyTree(w);
  return true;
}

// Returns the window's own earlier flag, whatever its parents' visibility. Any command but
// SHOW_HIDE shows the window and, if it is top-level, activates it.
bool ShowWindow(Window window, int showCommand) {
  SwitchPoint();
  WindowRec* w = FindWindowRec(window);
  if (!w) return false;
  bool was = w->visible;
  if (showCommand == SHOW_HIDE) {
    w->visible = false;
    ForgetActivation(w->handle);
  } else {
    w->visible = true;
    if (IsTopLevel(w)) Activate(w->handle);
  }
  return was;
}

bool UpdateWindow(Window window) {
  SwitchPoint();
  return FindWindowRec(window) != nullptr;
}

bool IsWindowVisible(Window window) {
  SwitchPoint();
  return VisibleWithParents(FindWindowRec(window));
}

Window FindWindow(const Char* className, const Char* title) {
  SwitchPoint();
  std::u16string cls = Text(className), text = Text(title);
  auto& all = WS().windows;
  // Walks from the newest window to the oldest, so the newest match wins. Hidden windows match
  // too, and a null class name or title matches anything.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    WindowRec* w = it->second.get();
    if (!w->alive || !IsTopLevel(w) || w->kind == WindowKind::Control) continue;
    if (className && !SameText(w->className, cls)) continue;
    if (title && !SameText(w->title, text)) continue;
    return w->handle;
  }
  return kNoWindow;
}

Window GetForegroundWindow() {
  SwitchPoint();
  return FindWindowRec(WS().foreground) ? WS().foreground : kNoWindow;
}

Window GetActiveWindow() {
  SwitchPoint();
  Window a = Self()->active;
  return FindWindowRec(a) ? a : kNoWindow;
}

int GetWindowText(Window window, Char* buffer, int chars) {
  SwitchPoint();
  WindowRec* w = FindWindowRec(window);
  if (w && w->kind == WindowKind::Foreign && W().windows->foreignTitleReadMs > 0) {
    Block(nullptr, W().now + W().windows->foreignTitleReadMs, "a read of another program's window title");
    // The window may have gone while this thread was blocked, so the record is looked up again.
    w = FindWindowRec(window);
  }
  if (!w) {
    if (buffer && chars > 0) buffer[0] = 0;
    return 0;
  }
  return CopyOut(w->title, buffer, chars);
}

bool SetWindowText(Window window, const Char* text) {
  WindowRec* w = FindWindowRec(window);
  if (!w) {
    SwitchPoint();
    return false;
  }
  if (w->kind == WindowKind::Foreign) {
    SwitchPoint();
    w->title = Text(text);
    return true;
  }
  // The title is not written here: that is left to the handling of the message. The result is true
  // whatever the procedure answers.
  SendMessage(window, MSG_SETTEXT, 0, reinterpret_cast<LParam>(text));
  return true;
}

bool EnableWindow(Window window, bool enable) {
  SwitchPoint();
  WindowRec* w = FindWindowRec(window);
  if (!w) return false;
  w->enabled = enable;
  return true;
}

bool IsWindowEnabled(Window window) {
  SwitchPoint();
  WindowRec* w = FindWindowRec(window);
  return w && w->enabled;
}

bool SetFocus(Window window) {
  SwitchPoint();
  WindowRec* w = OwnWindow(window);
  if (!w || !w->thread) return false;
  // Recorded on the thread that owns the window, which need not be the caller; no focus message is
  // sent.
  w->thread->focus = window;
  return true;
}

}  // namespace plat

namespace sim {

using namespace detail;

std::u16string WindowTitle(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return w ? w->title : std::u16string();
}

std::u16string WindowClass(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return w ? w->className : std::u16string();
}

bool WindowExists(plat::Window window) {
  return FindWindowRec(window) != nullptr;
}

bool WindowVisible(plat::Window window) {
  return VisibleWithParents(FindWindowRec(window));
}

bool WindowEnabled(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return w && w->enabled;
}

std::string WindowProgram(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return (w && w->program) ? w->program->name : std::string();
}

std::uint32_t WindowStyle(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return w ? w->style : 0;
}

plat::Window WindowParent(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return w ? w->parent : 0;
}

// Returns a copy, so the caller can destroy windows while walking it.
std::vector<plat::Window> WindowChildren(plat::Window window) {
  WindowRec* w = FindWindowRec(window);
  return w ? w->children : std::vector<plat::Window>{};
}

// Calls add up: 1 and then 2 make the next three otherwise valid creations fail.
void FailCreateWindow(int count) {
  W().failCreateWindow += count;
}

// Any window of our own serves to name the thread. Zero if the focused window no longer exists.
plat::Window FocusedWindow(plat::Window anyWindowOfThread) {
  WindowRec* w = OwnWindow(anyWindowOfThread);
  return (w && w->thread && FindWindowRec(w->thread->focus)) ? w->thread->focus : 0;
}

}  // namespace sim
