// Simulated threads: real threads that run only while they hold the baton. Ending one from outside parks it
// for good; its stack is unwound (destructors run) when the scheduler next gives it the baton.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/sim/world.h"

namespace sim::detail {

void SetSelf(Thread* t);

static void FinishThread(Thread* t) {
  int held = ReleaseLocksOf(t);
  if (held > 0 && !t->killed) AddError("thread " + t->name + " ended while holding a lock");
  t->ended = true;
  t->unwinding = false;
  DropWindowsOfThread(t);
  DropTimersOfThread(t);
  AbandonSentMessages(t);
  CloseMessageBoxesOfThread(t);
  Program* p = t->program;
  if (p && p->main == t && !p->ended) EndProgram(p);
  ScheduleFromFinished(t);
}

static void ThreadMain(Thread* t, std::uint64_t generation) {
  (void)generation;
  SetSelf(t);
  WaitForBaton(t);
  if (!t->killed) {
    try {
      t->entry();
    } catch (const Unwind&) {
      // The thread was ended; its destructors have run.
    }
  }
  FinishThread(t);
}

Thread* NewThread(std::function<void()> entry, std::string name, Program* program) {
  World& w = W();
  auto owned = std::make_unique<Thread>();
  Thread* t = owned.get();
  t->program = program;
  t->entry = std::move(entry);
  t->state = ThreadState::Runnable;
  t->handle = NewHandle(HandleKind::Thread, reinterpret_cast<std::intptr_t>(t));
  if (name.empty()) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s#%lx", program ? program->name.c_str() : "",
                  static_cast<unsigned long>(t->handle));
    name = buffer;
  }
  t->name = std::move(name);
  w.threads.push_back(std::move(owned));
  t->os = std::thread(ThreadMain, t, std::uint64_t{0});
  return t;
}

Thread* ThreadByHandle(plat::Handle handle, bool mustBeOpen) {
  auto& handles = W().handles;
  auto it = handles.find(handle);
  if (it == handles.end() || it->second.kind != HandleKind::Thread) return nullptr;
  if (mustBeOpen && !it->second.open) return nullptr;
  return reinterpret_cast<Thread*>(it->second.object);
}

void EndThreadFromOutside(Thread* t, std::uint32_t exitCode, bool reportHeldLocks) {
  if (t->ended || t->isTest) return;
  t->exitCode = exitCode;
  t->ended = true;
  t->killed = true;
  int held = ReleaseLocksOf(t);
  if (held > 0 && reportHeldLocks) AddError("thread " + t->name + " ended while holding a lock");
  if (t->state == ThreadState::Runnable || t->state == ThreadState::Blocked) t->state = ThreadState::Zombie;
  AbandonSentMessages(t);
}

void EndWhenRunnable(Thread* t, std::uint32_t exitCode) {
  ScheduleAt(t->starvedUntil, [t, exitCode] {
    if (t->starvedUntil > W().now) {
      EndWhenRunnable(t, exitCode);  // starved for longer meanwhile
    } else {
      EndThreadFromOutside(t, exitCode, true);
    }
  });
}

void EndAllThreads() {
  World& w = W();
  Thread* self = Self();
  w.shuttingDown = true;
  for (auto& t : w.threads) {
    if (t.get() != self) EndThreadFromOutside(t.get(), 0, false);
  }
  Block(
      [&w, self] {
        for (auto& t : w.threads) {
          if (t.get() != self && !t->isTest && t->state != ThreadState::Finished) return false;
        }
        return true;
      },
      kNever, "the end of every thread");
  for (auto& t : w.threads) {
    if (t->os.joinable()) t->os.join();
  }
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

Handle CreateThread(ThreadEntry entry) {
  SwitchPoint();
  if (!entry) return 0;
  if (W().failCreateThread > 0) {
    --W().failCreateThread;
    return 0;
  }
  Thread* self = Self();
  Thread* t = NewThread([entry] { Self()->exitCode = entry(); }, "", self->program);
  W().handles[t->handle].owner = self->program;
  return t->handle;
}

bool TerminateThread(Handle thread, std::uint32_t exitCode) {
  SwitchPoint();
  Thread* t = ThreadByHandle(thread, true);
  if (!t) return false;
  Thread* self = Self();
  W().threadEnds.push_back(sim::ThreadEndFromOutside{static_cast<std::uint32_t>(W().now), thread, exitCode,
                                                     self->handle, HoldsAnyLock(self), t->ended});
  if (t->ended) return true;
  if (t == Self()) ExitThread(exitCode);
  if (t->starvedUntil > W().now) {
    // A thread kept from running cannot reach the call where it would honour the end: as on Windows, the
    // end is asked for and waited for a bounded while, and the thread ends only when it runs again. False
    // while it still runs.
    constexpr Clock kEndWaitMs = 2000;
    if (!t->endAsked) {
      t->endAsked = true;
      EndWhenRunnable(t, exitCode);
    }
    Block([t] { return t->ended; }, W().now + kEndWaitMs, "the end of a thread");
    return t->ended;
  }
  EndThreadFromOutside(t, exitCode, true);
  return true;
}

void ExitThread(std::uint32_t exitCode) {
  Thread* self = Self();
  if (self->isTest) {
    std::fprintf(stderr, "sim: ExitThread on the test thread\n");
    std::abort();
  }
  self->exitCode = exitCode;
  self->unwinding = true;
  throw Unwind{};
}

void Sleep(std::uint32_t ms) {
  if (ms == 0) {
    SwitchPoint();
    return;
  }
  Block(nullptr, W().now + ms, "the end of a sleep");
}

std::uint32_t GetTickCount() {
  SwitchPoint();
  return static_cast<std::uint32_t>(W().now);
}

}  // namespace plat

namespace sim {

using namespace detail;

plat::Handle StartThread(std::function<void()> entry, const std::string& name) {
  Thread* self = Self();
  return NewThread(std::move(entry), name, self->program)->handle;
}

bool ThreadEnded(plat::Handle thread) {
  Thread* t = ThreadByHandle(thread, false);
  return !t || t->ended;
}

bool ThreadExitCode(plat::Handle thread, std::uint32_t* code) {
  Thread* t = ThreadByHandle(thread, false);
  if (!t || !t->ended) return false;
  if (code) *code = t->exitCode;
  return true;
}

int LiveThreadCount() {
  int n = 0;
  for (auto& t : W().threads) {
    if (!t->isTest && !t->ended) ++n;
  }
  return n;
}

std::vector<ThreadEndFromOutside> ThreadEndsFromOutside() {
  return W().threadEnds;
}

void FailCreateThread(int count) {
  W().failCreateThread += count;
}

void StarveThread(plat::Handle thread, std::uint32_t atMs, std::uint32_t forMs) {
  ScheduleAt(atMs, [thread, atMs, forMs] {
    // A shorter stall that begins inside a longer one does not end it early.
    if (Thread* t = ThreadByHandle(thread, false))
      t->starvedUntil = std::max(t->starvedUntil, Clock{atMs} + forMs);
  });
}

void SetThreadName(plat::Handle thread, const std::string& name) {
  if (Thread* t = ThreadByHandle(thread, false)) t->name = name;
}

}  // namespace sim
