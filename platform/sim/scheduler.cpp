// The scheduler: exactly one simulated thread runs at a time. It keeps the baton until it blocks in a
// platform call or a switch point hands it on; then the next thread is picked by the seeded generator among
// those that can run. When none can, the virtual clock jumps to the next timed event. Nothing here costs real
// time except the hand-over itself.
#include <cstdio>
#include <cstdlib>

#include "platform/sim/world.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SIM_CPU_RELAX() _mm_pause()
#else
#define SIM_CPU_RELAX() ((void)0)
#endif

namespace sim::detail {

World* g_world = nullptr;
std::uint64_t g_generation = 0;
thread_local Thread* t_self = nullptr;
thread_local std::uint64_t t_generation = 0;

void SetSelf(Thread* t) {
  t_self = t;
  t_generation = g_generation;
}

World& W() {
  if (!g_world) Self();
  return *g_world;
}

Thread* Self() {
  if (t_self && t_generation == g_generation && g_world) return t_self;
  if (!g_world) {
    sim::Reset();
    return t_self;
  }
  std::fprintf(stderr, "sim: a platform call from a thread that the simulator does not know\n");
  std::abort();
}

void AddError(std::string text) {
  W().errors.push_back(std::move(text));
}

std::uint64_t NextRandom() {
  // splitmix64: small, fast and the same everywhere, so a seed replays on any machine.
  std::uint64_t z = (W().rng += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// ----- the baton ------------------------------------------------------------------------------------------

void WakeThread(Thread* t) {
  std::lock_guard<std::mutex> guard(t->batonMutex);
  t->go.store(true, std::memory_order_release);
  if (t->parked) t->batonCv.notify_one();
}

// Threads that just handed the baton on usually get it back within microseconds, so they spin briefly before
// they sleep in the kernel: that keeps an hour of virtual time with busy sleepers well under a second on an
// idle machine. The spin is short so that on a loaded machine it costs little more than sleeping at once. A
// thread whose spins keep failing (a loaded machine, or a partner that sleeps long) spins less and less.
void WaitForBaton(Thread* t) {
  constexpr int kMostSpins = 8000, kFewestSpins = 16;
  for (int i = 0; i < t->spinBudget; ++i) {
    if (t->go.load(std::memory_order_acquire)) {
      t->go.store(false, std::memory_order_relaxed);
      if (t->spinBudget < kMostSpins) t->spinBudget *= 2;
      return;
    }
    SIM_CPU_RELAX();
  }
  if (t->spinBudget > kFewestSpins) t->spinBudget /= 2;
  std::unique_lock<std::mutex> lock(t->batonMutex);
  t->parked = true;
  t->batonCv.wait(lock, [t] { return t->go.load(std::memory_order_acquire); });
  t->parked = false;
  t->go.store(false, std::memory_order_relaxed);
}

// ----- choosing the next thread
// -----------------------------------------------------------------------------

static bool CanRun(Thread* t, WakeReason* why) {
  if (t->starvedUntil > W().now && t->state != ThreadState::Zombie) return false;
  if (t->state == ThreadState::Runnable) {
    *why = WakeReason::Ready;
    return true;
  }
  if (t->state != ThreadState::Blocked) return false;
  if (t->ready && t->ready()) {
    *why = WakeReason::Ready;
    return true;
  }
  if (t->deadline <= W().now) {
    *why = WakeReason::Timeout;
    return true;
  }
  return false;
}

static Thread* Pick() {
  World& w = W();
  // Ended threads unwind first, so that nothing they hold outlives them for longer than one decision.
  for (auto& t : w.threads) {
    if (t->state == ThreadState::Zombie) {
      t->state = ThreadState::Running;
      return t.get();
    }
  }
  Thread* normal[64];
  WakeReason normalWhy[64];
  int normalCount = 0;
  std::vector<std::pair<Thread*, WakeReason>> more;
  Thread* low = nullptr;
  WakeReason lowWhy = WakeReason::Ready;
  for (auto& t : w.threads) {
    WakeReason why;
    if (!CanRun(t.get(), &why)) continue;
    if (t->lowPriority && t->state == ThreadState::Blocked) {
      if (!low) {
        low = t.get();
        lowWhy = why;
      }
      continue;
    }
    if (normalCount < 64) {
      normal[normalCount] = t.get();
      normalWhy[normalCount] = why;
      ++normalCount;
    } else {
      more.emplace_back(t.get(), why);
    }
  }
  Thread* chosen = nullptr;
  WakeReason why = WakeReason::Ready;
  int total = normalCount + static_cast<int>(more.size());
  if (total > 0) {
    int index = total == 1 ? 0 : static_cast<int>(NextRandom() % static_cast<std::uint64_t>(total));
    if (index < normalCount) {
      chosen = normal[index];
      why = normalWhy[index];
    } else {
      chosen = more[static_cast<std::size_t>(index - normalCount)].first;
      why = more[static_cast<std::size_t>(index - normalCount)].second;
    }
  } else if (low) {
    chosen = low;
    why = lowWhy;
  }
  if (chosen) {
    chosen->state = ThreadState::Running;
    chosen->wakeReason = why;
  }
  return chosen;
}

// ----- virtual time
// -----------------------------------------------------------------------------------------

static Clock NextEventTime(bool* onlyTestDeadline) {
  World& w = W();
  Clock next = kNever;
  bool other = false;
  for (auto& t : w.threads) {
    if (t->state == ThreadState::Blocked && t->deadline != kNever) {
      if (t.get() != w.test) other = true;
      if (t->deadline < next) next = t->deadline;
    }
    if (t->starvedUntil > w.now && (t->state == ThreadState::Blocked || t->state == ThreadState::Runnable)) {
      other = true;
      if (t->starvedUntil < next) next = t->starvedUntil;
    }
  }
  Clock timer = NextTimerTime();
  if (timer != kNever) other = true;
  if (timer < next) next = timer;
  if (!w.script.empty()) {
    other = true;
    if (w.script.begin()->first.first < next) next = w.script.begin()->first.first;
  }
  *onlyTestDeadline = !other;
  return next;
}

static void ApplyDueEvents() {
  World& w = W();
  while (!w.script.empty() && w.script.begin()->first.first <= w.now) {
    auto action = std::move(w.script.begin()->second);
    w.script.erase(w.script.begin());
    action();
  }
  FireDueTimers();
}

void ScheduleAt(Clock at, std::function<void()> action) {
  World& w = W();
  if (at <= w.now) {
    action();
    return;
  }
  w.script.emplace(std::make_pair(at, w.scriptSeq++), std::move(action));
}

// No thread can run. Moves the clock to the next timed event; false when there is none.
static bool AdvanceClock() {
  World& w = W();
  ReportLockCycles();
  bool onlyTestDeadline = false;
  Clock next = NextEventTime(&onlyTestDeadline);
  if (onlyTestDeadline && !AnyMessageBoxOpen()) ReportLockWaiters();
  if (next == kNever) return false;
  if (next > w.now) w.now = next;
  ApplyDueEvents();
  return true;
}

// Nothing can ever happen again. The test thread is the only one that can change that, so it gets control
// back with its wait failed instead of the process hanging.
static void HandleStuck() {
  World& w = W();
  ReportLockWaiters();
  Thread* t = w.test;
  if (t && t->state == ThreadState::Blocked) {
    AddError(std::string("the test thread waits for ") + t->waitingFor + ", which nothing can ever bring");
    t->state = ThreadState::Running;
    t->wakeReason = WakeReason::Stuck;
    return;
  }
  std::fprintf(stderr, "sim: every thread waits and nothing can wake any of them\n");
  std::abort();
}

// Called by the baton holder after it set its own state. Returns when it holds the baton again (at once if it
// is the one picked), or at once when it has finished.
static void Schedule(Thread* self) {
  World& w = W();
  bool clockMoved = false;
  for (;;) {
    // The thread that moved the clock and may run again is at a switch point like any other: it keeps the
    // baton unless the generator says otherwise, which spares a hand-over on most timed wake-ups.
    Thread* next = nullptr;
    WakeReason why;
    if (clockMoved && !self->lowPriority && CanRun(self, &why) &&
        NextRandom() % 1000 >= w.options.switchPerMille) {
      bool zombie = false;
      for (auto& t : w.threads) zombie = zombie || t->state == ThreadState::Zombie;
      if (!zombie) {
        self->state = ThreadState::Running;
        self->wakeReason = why;
        next = self;
      }
    }
    if (!next) next = Pick();
    if (!next) {
      if (!AdvanceClock()) {
        HandleStuck();
        next = w.test;
      } else {
        clockMoved = true;
        continue;
      }
    }
    if (next == self) return;
    bool finished = self->state == ThreadState::Finished;
    w.current = next;
    WakeThread(next);
    if (!finished) WaitForBaton(self);
    return;
  }
}

void ScheduleFromFinished(Thread* self) {
  self->state = ThreadState::Finished;
  Schedule(self);
}

static void ThrowIfKilled(Thread* self) {
  if (self->killed && !self->unwinding && !self->isTest) {
    self->unwinding = true;
    throw Unwind{};
  }
}

void SwitchPoint() {
  Thread* self = Self();
  World& w = W();
  if (self->unwinding || w.options.switchPerMille == 0 || self->state != ThreadState::Running) return;
  bool other = false;
  for (auto& t : w.threads) {
    if (t.get() == self) continue;
    WakeReason why;
    if (t->state == ThreadState::Zombie || (!t->lowPriority && CanRun(t.get(), &why))) {
      other = true;
      break;
    }
  }
  if (!other) return;
  if (NextRandom() % 1000 >= w.options.switchPerMille) return;
  self->state = ThreadState::Runnable;
  Schedule(self);
  ThrowIfKilled(self);
}

WakeReason Block(std::function<bool()> ready, Clock deadline, const char* what, LockRec* lock,
                 bool lowPriority) {
  Thread* self = Self();
  if (self->unwinding) return WakeReason::Stuck;
  self->state = ThreadState::Blocked;
  self->ready = std::move(ready);
  self->deadline = deadline;
  self->waitingFor = what;
  self->waitingLock = lock;
  self->lowPriority = lowPriority;
  Schedule(self);
  self->ready = nullptr;
  self->deadline = kNever;
  self->waitingFor = "";
  self->waitingLock = nullptr;
  self->lowPriority = false;
  self->deadlockReported = false;
  ThrowIfKilled(self);
  return self->wakeReason;
}

}  // namespace sim::detail
