// Message queues, one per thread: posted messages wait in the queue; a message sent to a window of another
// thread waits in that thread's list of sent messages, and the sender blocks until the owner handles it,
// which it does whenever it waits for messages itself (the message loop, modal loops, its own sends).
#include "platform/sim/windowing.h"

namespace sim::detail {

// Carries messages between simulated threads and into window procedures. PostMessage appends to
// the owner's posted queue, while SendMessage calls the procedure directly on the same thread or
// leaves a SentItem with the owning thread and blocks. GetMessage and ModalLoop both answer sent
// items first and then take one posted message. Key state changes when a key message leaves the
// queue, not when it is posted, so TranslateMessage and TranslateAccelerator see the modifiers as
// they were at that point in the input.
static constexpr std::uint32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

plat::LResult CallProc(WindowRec* w, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (!w || !w->proc) return 0;
  return w->proc(w->handle, message, wParam, lParam);
}

bool HandleSentMessages(Thread* self) {
  bool any = false;
  while (!self->sent.empty()) {
    std::shared_ptr<SentItem> item = self->sent.front();
    // The item leaves the list before its procedure runs, because the procedure may send a message
    // itself and re-enter this function, which would otherwise handle the item twice.
    self->sent.pop_front();
    WindowRec* w = FindWindowRec(item->window);
    // A window that is gone gives 0, but the item is still marked done, or its sender would go on
    // waiting.
    item->result = w ? CallProc(w, item->message, item->wParam, item->lParam) : 0;
    item->done = true;
    any = true;
  }
  return any;
}

// Completes each waiting item with 0 so that its sender wakes up. Senders share ownership of their
// items, so clearing the list does not take the result from them.
void AbandonSentMessages(Thread* t) {
  for (auto& item : t->sent) {
    item->result = 0;
    item->done = true;
  }
  t->sent.clear();
}

static void TrackKeyState(Thread* self, const plat::Message& m) {
  if (m.message != plat::MSG_KEYDOWN && m.message != plat::MSG_KEYUP) return;
  bool down = m.message == plat::MSG_KEYDOWN;
  if (m.wParam == kVkControl) self->ctrlDown = down;
  if (m.wParam == kVkShift) self->shiftDown = down;
  if (m.wParam == kVkMenu) self->altDown = down;
}

// Posted messages first, then the quit message, then timer messages, as the handheld orders them.
static bool TakePosted(Thread* self, plat::Message* out) {
  auto& q = self->posted;
  // The first pass skips timer messages. With a timer and then a key-down queued and a quit
  // pending, three calls give the key-down, the quit message and the timer.
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->message != plat::MSG_TIMER) {
      *out = *it;
      q.erase(it);
      TrackKeyState(self, *out);
      return true;
    }
  }
  if (self->quitPending) {
    self->quitPending = false;
    *out = plat::Message{0, plat::MSG_QUIT, static_cast<plat::WParam>(self->quitCode), 0,
                         static_cast<std::uint32_t>(W().now)};
    return true;
  }
  if (!q.empty()) {
    *out = q.front();
    q.pop_front();
    return true;
  }
  return false;
}

// Must name the same sources that HandleSentMessages and TakePosted consume: a source left out
// here would not wake a waiting thread, and an extra one would make its loop spin.
static bool HasWork(Thread* self) {
  return !self->sent.empty() || !self->posted.empty() || self->quitPending;
}

// Returns true once done() holds, and false on a quit message or a stuck wait. done() is tested
// after sent messages and before the next posted one, so messages still queued when it turns true
// are left for the outer loop.
bool ModalLoop(const std::function<bool()>& done, const char* what) {
  Thread* self = Self();
  ++self->modalDepth;
  bool ok = true;
  for (;;) {
    HandleSentMessages(self);
    if (done()) break;
    plat::Message m{};
    if (TakePosted(self, &m)) {
      if (m.message == plat::MSG_QUIT) {
        // The quit message ends the modal loop and goes on to the loop outside it.
        self->quitPending = true;
        self->quitCode = static_cast<int>(m.wParam);
        ok = false;
        break;
      }
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
      continue;
    }
    if (Block([self, &done] { return done() || HasWork(self); }, kNever, what) == WakeReason::Stuck) {
      ok = false;
      break;
    }
  }
  // Every way out of the loop is a break, so the depth is always brought back down here.
  --self->modalDepth;
  return ok;
}

static void PostTo(Thread* t, plat::Window window, std::uint32_t message, plat::WParam wParam,
                   plat::LParam lParam) {
  t->posted.push_back(plat::Message{window, message, wParam, lParam, static_cast<std::uint32_t>(W().now)});
}

static void RecordForeign(WindowRec* w, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  w->foreignMessages.push_back(
      plat::Message{w->handle, message, wParam, lParam, static_cast<std::uint32_t>(W().now)});
}

// The character that a key-down gives, for the keys the programs' own windows see typed.
static std::uint32_t CharFor(std::uint32_t vk, const Thread* t) {
  // Letter key codes equal the capital letters. For 'C' (0x43), Ctrl gives 0x03, Shift gives 0x43,
  // and neither gives 0x63, which is 'c'. Ctrl wins when both are down.
  if (vk >= 'A' && vk <= 'Z') {
    if (t->ctrlDown) return vk - 0x40;
    return t->shiftDown ? vk : vk + 0x20;
  }
  if (vk >= '0' && vk <= '9' && !t->ctrlDown) return vk;
  switch (vk) {
    case 0x08:
    case 0x09:
    case 0x0D:
    case 0x1B:
    case 0x20:
      return vk;
    default:
      return 0;
  }
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  SwitchPoint();
  WindowRec* w = FindWindowRec(window);
  if (!w) return 0;
  if (w->kind == WindowKind::Foreign) {
    RecordForeign(w, message, wParam, lParam);
    return 0;
  }
  Thread* self = Self();
  // On the window's own thread the procedure is called at once, ahead of anything queued.
  if (w->thread == self) return CallProc(w, message, wParam, lParam);
  Thread* owner = w->thread;
  // An ended thread would never answer, so the send gives 0 instead of blocking.
  if (!owner || owner->ended) return 0;
  auto item = std::make_shared<SentItem>();
  item->window = window;
  item->message = message;
  item->wParam = wParam;
  item->lParam = lParam;
  owner->sent.push_back(item);
  for (;;) {
    // The wait also ends when something is sent to this thread. If A sends to B and B's procedure
    // sends back to A, A has to answer that before B can finish.
    WakeReason why = Block([self, item] { return item->done || !self->sent.empty(); }, kNever,
                           "the answer to a sent message");
    if (item->done) return item->result;
    if (why == WakeReason::Stuck) {
      // Withdraws the item, so that the owner does not handle a message whose sender has given up.
      std::erase(owner->sent, item);
      return 0;
    }
    HandleSentMessages(self);
  }
}

bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  SwitchPoint();
  // Without a window the message goes to the calling thread's own queue.
  if (window == kNoWindow) {
    PostTo(Self(), 0, message, wParam, lParam);
    return true;
  }
  WindowRec* w = FindWindowRec(window);
  if (!w) return false;
  if (w->kind == WindowKind::Foreign) {
    RecordForeign(w, message, wParam, lParam);
    return true;
  }
  if (!w->thread || w->thread->ended) return false;
  PostTo(w->thread, window, message, wParam, lParam);
  return true;
}

// Closing destroys the window here, so a procedure that wants to refuse or delay it must handle
// MSG_CLOSE itself. For MSG_SETTEXT, lParam must point to text.
LResult DefWindowProc(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  SwitchPoint();
  (void)wParam;
  WindowRec* w = OwnWindow(window);
  if (!w) return 0;
  switch (message) {
    case MSG_CLOSE:
      DestroyWindow(window);
      return 0;
    case MSG_SETTEXT:
      w->title = Text(reinterpret_cast<const Char*>(lParam));
      return 1;
    default:
      return 0;
  }
}

// The caller has to keep the returned procedure and pass on messages through CallWindowProc, as
// the window no longer refers to it.
WindowProc SubclassWindow(Window window, WindowProc proc) {
  SwitchPoint();
  WindowRec* w = OwnWindow(window);
  if (!w || !proc) return nullptr;
  WindowProc previous = w->proc;
  w->proc = proc;
  return previous;
}

LResult CallWindowProc(WindowProc proc, Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  SwitchPoint();
  return proc ? proc(window, message, wParam, lParam) : 0;
}

// Returns 1 for a message, 0 for quit and -1 for a failure asked for by FailGetMessage. On -1
// neither the queue nor the caller's message is touched.
int GetMessage(Message* message) {
  SwitchPoint();
  if (W().failGetMessage > 0) {
    --W().failGetMessage;
    return -1;
  }
  Thread* self = Self();
  Message m{};
  for (;;) {
    HandleSentMessages(self);
    if (TakePosted(self, &m)) break;
    if (Block([self] { return HasWork(self); }, kNever, "a message") == WakeReason::Stuck) {
      // When the wait can no longer end, a made-up quit message with code 0 lets the program's
      // loop finish.
      m = Message{0, MSG_QUIT, 0, 0, static_cast<std::uint32_t>(W().now)};
      break;
    }
  }
  if (message) *message = m;
  return m.message == MSG_QUIT ? 0 : 1;
}

bool TranslateMessage(const Message* message) {
  SwitchPoint();
  if (!message || (message->message != MSG_KEYDOWN && message->message != MSG_KEYUP)) return false;
  // Only a key-down gives a character. A key-up returns true without posting anything.
  if (message->message == MSG_KEYDOWN) {
    Thread* self = Self();
    std::uint32_t ch = CharFor(static_cast<std::uint32_t>(message->wParam), self);
    // The character comes next, ahead of anything posted later.
    if (ch) self->posted.push_front(Message{message->window, MSG_CHAR, ch, message->lParam, message->time});
  }
  return true;
}

LResult DispatchMessage(const Message* message) {
  SwitchPoint();
  if (!message) return 0;
  WindowRec* w = OwnWindow(message->window);
  // Messages for a window that is gone, or that belongs to another thread, are dropped with 0.
  if (!w || w->thread != Self()) return 0;
  return CallProc(w, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode) {
  SwitchPoint();
  Thread* self = Self();
  self->quitPending = true;
  self->quitCode = exitCode;
}

// Key entries need an exact match of modifiers: Ctrl+S does not fire while Shift is also down.
// Character entries ignore modifiers and match only MSG_CHAR, which exists only after
// TranslateMessage. Command 0x0101 is sent as wParam 0x00010101, and true is returned whatever the
// window answers.
bool TranslateAccelerator(Window window, Handle accelerators, Message* message) {
  SwitchPoint();
  HandleRec* rec = FindHandle(accelerators, HandleKind::Accelerators);
  if (!rec || !message || window == kNoWindow) return false;
  const auto& table = *reinterpret_cast<const std::vector<sim::Accelerator>*>(rec->object);
  Thread* self = Self();
  for (const sim::Accelerator& a : table) {
    bool match = false;
    if (a.virtKey && message->message == MSG_KEYDOWN) {
      match = a.key == message->wParam && a.control == self->ctrlDown && a.shift == self->shiftDown &&
              a.alt == self->altDown;
    } else if (!a.virtKey && message->message == MSG_CHAR) {
      match = a.key == message->wParam;
    }
    if (match) {
      // The high word 1 marks a command that comes from an accelerator.
      SendMessage(window, MSG_COMMAND, (WParam{1} << 16) | (a.command & 0xFFFF), 0);
      return true;
    }
  }
  return false;
}

}  // namespace plat

namespace sim {

using namespace detail;

void FailGetMessage(int count) {
  W().failGetMessage += count;
}

// Posts the keys in the order a user presses and releases them. For 'C' with Ctrl, the Ctrl
// key-down is taken first and sets ctrlDown, so translating the 'C' key-down gives character 3,
// and the final Ctrl key-up clears the state.
void PostUserKey(plat::Window window, std::uint8_t vk, bool ctrl) {
  WindowRec* w = OwnWindow(window);
  if (!w || !w->thread) return;
  if (ctrl) PostTo(w->thread, window, plat::MSG_KEYDOWN, kVkControl, 0);
  PostTo(w->thread, window, plat::MSG_KEYDOWN, vk, 0);
  PostTo(w->thread, window, plat::MSG_KEYUP, vk, 0);
  if (ctrl) PostTo(w->thread, window, plat::MSG_KEYUP, kVkControl, 0);
}

// Counts posted messages only; sent messages and a pending quit are not included.
std::size_t QueuedMessageCount(plat::Window window) {
  WindowRec* w = OwnWindow(window);
  if (!w || !w->thread) return 0;
  std::size_t n = 0;
  for (const auto& m : w->thread->posted) {
    if (m.window == window) ++n;
  }
  return n;
}

}  // namespace sim
