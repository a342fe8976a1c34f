// The simulated handheld's one world: the scheduler's threads and clock, the handle table, the programs, the
// errors and the trace. Every other part of the simulator keeps its state in a block of the world, so that
// Reset starts a new world by dropping the old one.
//
// Only the thread that holds the baton touches the world; the baton passes through per-thread flags guarded
// by a mutex, which gives every hand-over the ordering that the next holder needs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim.h"

namespace sim::detail {

using Clock = std::uint64_t;
inline constexpr Clock kNever = ~Clock{0};

struct Program;
struct Thread;
struct LockRec;
struct Window;

// Thrown out of the platform call that a terminated thread is parked in; caught by its trampoline only.
struct Unwind {};

enum class ThreadState { Running, Runnable, Blocked, Zombie, Finished };
enum class WakeReason { Ready, Timeout, Stuck };

// A message sent to a window of another thread; the sender waits until `done`.
struct SentItem {
  plat::Window window = 0;
  std::uint32_t message = 0;
  plat::WParam wParam = 0;
  plat::LParam lParam = 0;
  plat::LResult result = 0;
  bool done = false;
};

struct Thread {
  plat::Handle handle = 0;
  std::string name;
  Program* program = nullptr;
  bool isTest = false;
  std::function<void()> entry;
  std::thread os;

  // Scheduling.
  ThreadState state = ThreadState::Runnable;
  std::function<bool()> ready;  // while Blocked: true when the wait is over
  Clock deadline = kNever;      // while Blocked: wake-up time
  bool lowPriority = false;     // runs only when nothing else can (the test thread in RunUntil)
  Clock starvedUntil = 0;       // kept from running before this time (sim::StarveThread)
  WakeReason wakeReason = WakeReason::Ready;
  const char* waitingFor = "";
  LockRec* waitingLock = nullptr;
  bool deadlockReported = false;

  // Ending.
  bool killed = false;     // ended from outside or by its program's end; unwound when it next resumes
  bool unwinding = false;  // its stack is being unwound: no more blocking
  bool ended = false;      // as the outside sees it
  bool endAsked = false;   // an end from outside waits for the end of its starvation
  std::uint32_t exitCode = 0;

  // The baton.
  std::mutex batonMutex;
  std::condition_variable batonCv;
  std::atomic<bool> go{false};
  bool parked = false;
  int spinBudget = 4000;  // touched only by the thread itself

  // Messages.
  std::deque<plat::Message> posted;
  std::deque<std::shared_ptr<SentItem>> sent;
  bool quitPending = false;
  int quitCode = 0;
  bool ctrlDown = false, shiftDown = false, altDown = false;
  plat::Window active = 0;
  plat::Window focus = 0;
  int modalDepth = 0;
};

struct Program {
  plat::Handle handle = 0;
  std::string name;
  plat::Instance instance = 0;
  Thread* main = nullptr;
  bool ended = false;
  int exitCode = 0;
};

enum class HandleKind { Port, Thread, Event, Library, Icon, Brush, Accelerators, Program };

struct HandleRec {
  HandleKind kind = HandleKind::Thread;
  std::intptr_t object = 0;  // the index or pointer of the object, by kind
  Program* owner = nullptr;
  bool open = true;
};

// The state blocks of the devices, each defined next to the code that uses it.
struct SerialState;
struct RegistryState;
struct EventState;
struct DeviceState;
struct WindowState;
struct ResourceState;
struct MessageBoxState;
struct TimerState;
struct DesktopState;

struct World {
  World();
  ~World();

  Options options;
  std::uint64_t rng = 0;
  Clock now = 0;
  Thread* current = nullptr;
  Thread* test = nullptr;
  std::vector<std::unique_ptr<Thread>> threads;
  std::vector<std::unique_ptr<Program>> programs;
  std::map<std::string, plat::Instance> instances;
  std::map<plat::Handle, HandleRec> handles;
  plat::Handle nextHandle = 0x40;
  std::vector<std::string> errors;
  std::vector<Effect> trace;
  bool shuttingDown = false;
  std::vector<ThreadEndFromOutside> threadEnds;
  int failCreateThread = 0;
  int failCreateWindow = 0;
  int failGetMessage = 0;

  // Timed script events, in (time, order of scheduling) order.
  std::multimap<std::pair<Clock, std::uint64_t>, std::function<void()>> script;
  std::uint64_t scriptSeq = 0;

  std::unique_ptr<SerialState> serial;
  std::unique_ptr<RegistryState> registry;
  std::unique_ptr<EventState> events;
  std::unique_ptr<DeviceState> devices;
  std::unique_ptr<WindowState> windows;
  std::unique_ptr<ResourceState> resources;
  std::unique_ptr<MessageBoxState> messageBoxes;
  std::unique_ptr<TimerState> timers;
  std::unique_ptr<DesktopState> desktop;
};

// ----- world and scheduler (scheduler.cpp) -----------------------------------------------------------------

World& W();
// The calling simulated thread; adopts the calling thread as the test thread of a fresh world when no world
// exists yet.
Thread* Self();
void AddError(std::string text);
std::uint64_t NextRandom();

// A switch point: any platform call may hand the baton to another runnable thread.
void SwitchPoint();
// Parks the calling thread until `ready` holds or the deadline passes. Throws Unwind if the thread is ended
// meanwhile. Stuck when nothing could ever end the wait (the test thread only).
WakeReason Block(std::function<bool()> ready, Clock deadline, const char* what, LockRec* lock = nullptr,
                 bool lowPriority = false);
// Hands the baton on from a thread that has finished; returns at once.
void ScheduleFromFinished(Thread* self);
void WakeThread(Thread* t);
void WaitForBaton(Thread* t);
// Schedules `action` at virtual time `at` (at once if that time has come).
void ScheduleAt(Clock at, std::function<void()> action);

// ----- threads (threads.cpp)
// --------------------------------------------------------------------------------

Thread* NewThread(std::function<void()> entry, std::string name, Program* program);
// Ends a thread that is not the caller: it is unwound when it would next run.
void EndThreadFromOutside(Thread* t, std::uint32_t exitCode, bool reportHeldLocks);
// The same once the thread may run again (the end of its starvation).
void EndWhenRunnable(Thread* t, std::uint32_t exitCode);
Thread* ThreadByHandle(plat::Handle handle, bool mustBeOpen);
// Unwinds every thread of the world but the caller and joins them (Reset, Shutdown).
void EndAllThreads();

// ----- handles (handles.cpp) ----------------------------------------------------------------------------

plat::Handle NewHandle(HandleKind kind, std::intptr_t object);
HandleRec* FindHandle(plat::Handle handle, HandleKind kind);

// ----- programs (programs.cpp) ----------------------------------------------------------------------------

Program* ProgramOf(Thread* t);
Program* TestProgram();
plat::Instance InstanceForName(const std::string& name);
std::string ProgramNameForInstance(plat::Instance instance);
// The process ends: its threads, windows, timers and handles go away.
void EndProgram(Program* program);

// ----- locks (locks.cpp) ----------------------------------------------------------------------------------

struct LockRec {
  std::uint64_t id = 0;
  Thread* owner = nullptr;
  int depth = 0;
};
// Releases every lock that `t` holds; returns how many it held.
int ReleaseLocksOf(Thread* t);
bool HoldsAnyLock(const Thread* t);
void ResetLockOwners();
// Lock waiters that can never get their lock: wait-for cycles. Records an error for each new one.
bool ReportLockCycles();
bool ReportLockWaiters();

// ----- windows (windows.cpp, messages.cpp)
// ------------------------------------------------------------------

// Removes a thread's windows and queues when it ends, without messages.
void DropWindowsOfThread(Thread* t);
// Fires the timers due at the current time; the earliest pending timer time.
void FireDueTimers();
Clock NextTimerTime();
void DropTimersOfThread(Thread* t);
bool AnyMessageBoxOpen();
void CloseMessageBoxesOfThread(Thread* t);
void CloseHandlesOfProgram(Program* p);
// Wakes senders waiting on messages that `t` will never handle.
void AbandonSentMessages(Thread* t);

// ----- trace (trace.cpp) ----------------------------------------------------------------------------------

Effect& Record(EffectKind kind);

// ----- text helpers (text.cpp) ----------------------------------------------------------------------------

std::u16string Text(const plat::Char* s);
std::u16string Fold(const std::u16string& s);
bool SameText(const std::u16string& a, const std::u16string& b);  // case-insensitive
std::string Narrow(const std::u16string& s);
std::u16string Widen(const std::string& s);
// Copies into a caller's buffer, always terminated, cut to fit; the number of characters copied.
int CopyOut(const std::u16string& s, plat::Char* buffer, int chars);

}  // namespace sim::detail
