// A sent message whose sender waits a bounded time: like SendMessage, but the sender gives up when the
// owner has not handled the message in time. The message stays with the owner, which handles it whenever it
// next looks at its messages, as on the handheld.
#include "platform/sim/windowing.h"

namespace plat {

using namespace sim::detail;

bool SendMessageWithTimeout(Window window, std::uint32_t message, WParam wParam, LParam lParam,
                            std::uint32_t timeoutMs, LResult* result) {
  SwitchPoint();
  LResult ignored = 0;
  LResult& answer = result != nullptr ? *result : ignored;
  answer = 0;
  WindowRec* w = FindWindowRec(window);
  if (!w) return false;
  if (w->kind == WindowKind::Foreign) {
    w->foreignMessages.push_back(
        Message{w->handle, message, wParam, lParam, static_cast<std::uint32_t>(W().now)});
    return true;
  }
  Thread* self = Self();
  if (w->thread == self) {
    answer = CallProc(w, message, wParam, lParam);
    return true;
  }
  Thread* owner = w->thread;
  if (!owner || owner->ended) return false;
  auto item = std::make_shared<SentItem>();
  item->window = window;
  item->message = message;
  item->wParam = wParam;
  item->lParam = lParam;
  owner->sent.push_back(item);
  const Clock deadline = W().now + timeoutMs;
  for (;;) {
    const WakeReason why = Block([self, item] { return item->done || !self->sent.empty(); }, deadline,
                                 "the answer to a sent message, or its time-out");
    if (item->done) {
      answer = item->result;
      return true;
    }
    if (why == WakeReason::Timeout || why == WakeReason::Stuck || W().now >= deadline) return false;
    HandleSentMessages(self);
  }
}

}  // namespace plat
