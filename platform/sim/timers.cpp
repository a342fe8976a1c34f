// Window timers: MSG_TIMER is posted to the owner thread at each virtual period. Like the handheld, a timer
// never has more than one timer message waiting in the queue.
#include <algorithm>

#include "platform/sim/windowing.h"

namespace sim::detail {

static std::vector<TimerRec>& Timers() {
  return W().timers->timers;
}

Clock NextTimerTime() {
  Clock next = kNever;
  for (const auto& t : Timers()) next = std::min(next, t.next);
  return next;
}

void FireDueTimers() {
  Clock now = W().now;
  for (auto& t : Timers()) {
    if (t.next > now) continue;
    bool waiting =
        std::any_of(t.thread->posted.begin(), t.thread->posted.end(), [&t](const plat::Message& m) {
          return m.message == plat::MSG_TIMER && m.window == t.window && m.wParam == t.id;
        });
    if (!waiting) {
      t.thread->posted.push_back(
          plat::Message{t.window, plat::MSG_TIMER, t.id, 0, static_cast<std::uint32_t>(now)});
    }
    while (t.next <= now) t.next += t.period;
  }
}

void DropTimersOfThread(Thread* thread) {
  std::erase_if(Timers(), [thread](const TimerRec& t) { return t.thread == thread; });
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

std::uintptr_t SetTimer(Window window, std::uintptr_t id, std::uint32_t ms) {
  SwitchPoint();
  Thread* self = Self();
  if (window != kNoWindow) {
    WindowRec* w = OwnWindow(window);
    if (!w || w->thread != self) return 0;
  } else {
    id = W().timers->nextThreadTimer++;
  }
  std::uint32_t period = std::max<std::uint32_t>(ms, 1);
  for (auto& t : Timers()) {
    if (t.window == window && t.id == id && t.thread == self) {
      t.period = period;
      t.next = W().now + period;
      return id == 0 ? 1 : id;
    }
  }
  Timers().push_back(TimerRec{window, id, period, W().now + period, self});
  return id == 0 ? 1 : id;
}

bool KillTimer(Window window, std::uintptr_t id) {
  SwitchPoint();
  Thread* self = Self();
  auto& timers = Timers();
  auto before = timers.size();
  std::erase_if(timers,
                [&](const TimerRec& t) { return t.window == window && t.id == id && t.thread == self; });
  return timers.size() != before;
}

}  // namespace plat

namespace sim {

using namespace detail;

bool TimerRunning(plat::Window window, std::uintptr_t id, std::uint32_t* periodMs) {
  for (const auto& t : Timers()) {
    if (t.window == window && t.id == id) {
      if (periodMs) *periodMs = t.period;
      return true;
    }
  }
  return false;
}

}  // namespace sim
