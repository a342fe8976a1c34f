// Building and ending worlds, and the test thread's control of virtual time.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/sim/desktop.h"
#include "platform/sim/devices.h"
#include "platform/sim/events.h"
#include "platform/sim/registry.h"
#include "platform/sim/serial.h"
#include "platform/sim/windowing.h"
#include "platform/sim/world.h"

namespace sim::detail {

// Builds and ends the one world, and lets the test thread wait for virtual time to pass. Reset
// ends an existing world before it builds the next, which starts with a test program and a running
// test thread; Shutdown ends the world without a successor. The RunUntil functions never set the
// clock themselves: they park the test thread in Block, and the other threads run meanwhile.
extern World* g_world;
extern std::uint64_t g_generation;
void SetSelf(Thread* t);

World::World()
    : serial(std::make_unique<SerialState>()),
      registry(std::make_unique<RegistryState>()),
      events(std::make_unique<EventState>()),
      devices(std::make_unique<DeviceState>()),
      windows(std::make_unique<WindowState>()),
      resources(std::make_unique<ResourceState>()),
      messageBoxes(std::make_unique<MessageBoxState>()),
      timers(std::make_unique<TimerState>()),
      desktop(std::make_unique<DesktopState>()) {}

// Defined here, where the state blocks are complete types; the header only declares them, and
// unique_ptr cannot delete an incomplete type.
World::~World() = default;

std::function<void(std::uint64_t)> g_worldEndObserver;

static void EndWorld() {
  if (!g_world) return;
  // The observer is called while the world is still whole. The threads must then be unwound and
  // joined before the delete, because their stacks still use the world.
  if (g_worldEndObserver) g_worldEndObserver(g_generation);
  EndAllThreads();
  delete g_world;
  g_world = nullptr;
}

}  // namespace sim::detail

namespace sim {

using namespace detail;

void Reset(const Options& options) {
  static bool atExitRegistered = false;
  if (g_world) {
    // The caller takes over as the test thread even when an earlier test ran on another thread.
    SetSelf(g_world->test);
    g_world->current = g_world->test;
    EndWorld();
  }
  g_world = new World();
  ++g_generation;
  World& w = *g_world;
  w.options = options;
  // Equal seeds give equal runs of random numbers. The added constant keeps a seed of 0 from
  // starting at state 0.
  w.rng = options.seed * 0x2545F4914F6CDD1Dull + 0x632BE59BD9B4E019ull;
  ResetLockOwners();

  auto program = std::make_unique<Program>();
  program->name = options.testProgram;
  program->instance = InstanceForName(options.testProgram);
  Program* testProgram = program.get();
  w.programs.push_back(std::move(program));

  auto test = std::make_unique<Thread>();
  test->isTest = true;
  test->name = "test";
  test->program = testProgram;
  test->state = ThreadState::Running;
  w.test = test.get();
  w.current = test.get();
  w.threads.push_back(std::move(test));
  SetSelf(w.test);
  testProgram->main = nullptr;
  testProgram->handle = NewHandle(HandleKind::Program, reinterpret_cast<std::intptr_t>(testProgram));
  w.test->handle = NewHandle(HandleKind::Thread, reinterpret_cast<std::intptr_t>(w.test));

  // Registered once per process, however often Reset runs. Shutdown does nothing if no world is
  // left by then.
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit([] { Shutdown(); });
  }
}

void Shutdown() {
  if (!g_world) return;
  SetSelf(g_world->test);
  g_world->current = g_world->test;
  EndWorld();
}

std::uint64_t CurrentWorld() {
  return g_world ? g_generation : 0;
}

void SetWorldEndObserver(std::function<void(std::uint64_t world)> observer) {
  g_worldEndObserver = std::move(observer);
}

std::uint32_t Now() {
  return static_cast<std::uint32_t>(W().now);
}

void RunUntil(std::uint32_t ms) {
  Thread* self = Self();
  if (!self->isTest) {
    AddError("RunUntil called from a simulated thread");
    return;
  }
  Clock target = ms;
  // Windows of the test thread answer messages that other threads send them while it waits.
  for (;;) {
    // Wakes at the target or when a message arrives. Low priority lets the other threads finish
    // what is due at the target time before this one returns.
    WakeReason why = Block([target, self] { return W().now >= target || !self->sent.empty(); }, target,
                           "the end of RunUntil", nullptr, true);
    // Messages that are waiting at the target time are still handled; the next pass then ends the
    // wait.
    if (why == WakeReason::Stuck || self->sent.empty()) return;
    HandleSentMessages(self);
  }
}

void RunFor(std::uint32_t ms) {
  RunUntil(Now() + ms);
}

bool RunUntilCondition(const std::function<bool()>& done, std::uint32_t deadlineMs) {
  Thread* self = Self();
  if (!self->isTest) {
    AddError("RunUntilCondition called from a simulated thread");
    return false;
  }
  if (done()) return true;
  Clock deadline = deadlineMs;
  if (W().now < deadline) {
    // Normal priority, unlike RunUntil, so the test thread need not wait for all others to go idle
    // once the condition holds.
    WakeReason why = Block([&done] { return done(); }, deadline, "a condition", nullptr, false);
    if (why == WakeReason::Ready) return true;
  }
  // At the deadline, let everything due at that instant happen first.
  Block([] { return true; }, kNever, "the end of RunUntilCondition", nullptr, true);
  // Asked again, since the work done at the deadline may have met the condition.
  return done();
}

const std::vector<std::string>& Errors() {
  return W().errors;
}

}  // namespace sim
