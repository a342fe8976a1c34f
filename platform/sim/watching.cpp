// Watching without polling: the event that a registry key's change sets, and life objects, which a thread
// holds until it lets go or ends (killed or not), as the system frees a mutex whose owner is gone.
#include "platform/sim/events.h"
#include "platform/sim/registry.h"

namespace sim::detail {

static EventRec* LifeByName(const std::u16string& name) {
  for (auto& e : W().events->all) {
    if (e->life && e->handles > 0 && e->name == name) return e.get();
  }
  return nullptr;
}

static EventRec* LifeByHandle(plat::Handle h) {
  HandleRec* rec = FindHandle(h, HandleKind::Event);
  auto* e = rec ? reinterpret_cast<EventRec*>(rec->object) : nullptr;
  return e && e->life ? e : nullptr;
}

static bool Held(const EventRec* life) {
  return life->holder != nullptr && !life->holder->ended;
}

static EventRec* NewRecord(bool life, const std::u16string& name) {
  auto owned = std::make_unique<EventRec>();
  EventRec* e = owned.get();
  e->life = life;
  e->name = name;
  W().events->all.push_back(std::move(owned));
  return e;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

Handle CreateWatchEvent() {
  SwitchPoint();
  EventRec* e = NewRecord(false, std::u16string());
  e->handles = 1;
  return NewHandle(HandleKind::Event, reinterpret_cast<std::intptr_t>(e));
}

Handle TakeLifeObject(const Char* name, std::uint32_t waitMs) {
  SwitchPoint();
  const std::u16string n = Text(name);
  EventRec* life = LifeByName(n);
  if (!life) life = NewRecord(true, n);
  ++life->handles;
  const Handle handle = NewHandle(HandleKind::Event, reinterpret_cast<std::intptr_t>(life));
  if (Held(life) && life->holder != Self()) {
    const Clock deadline = waitMs == kWaitForever ? kNever : W().now + waitMs;
    Block([life] { return !Held(life); }, deadline, "a life object");
  }
  if (Held(life) && life->holder != Self()) {
    CloseHandle(handle);
    return 0;
  }
  life->holder = Self();
  return handle;
}

bool ReleaseLifeObject(Handle life) {
  SwitchPoint();
  EventRec* e = LifeByHandle(life);
  if (!e) return false;
  if (e->holder == Self()) e->holder = nullptr;
  return CloseHandle(life);
}

Handle OpenLifeObject(const Char* name) {
  SwitchPoint();
  EventRec* life = LifeByName(Text(name));
  if (!life) return 0;
  ++life->handles;
  return NewHandle(HandleKind::Event, reinterpret_cast<std::intptr_t>(life));
}

bool LifeObjectInUse(const Char* name) {
  SwitchPoint();
  return LifeByName(Text(name)) != nullptr;
}

bool LifeObjectHeld(Handle life) {
  SwitchPoint();
  EventRec* e = LifeByHandle(life);
  return e && Held(e) && e->holder != Self();
}

std::uint32_t WaitWatch(Handle watchEvent, Handle changeEvent, Handle life, std::uint32_t timeoutMs) {
  SwitchPoint();
  HandleRec* rec = FindHandle(watchEvent, HandleKind::Event);
  EventRec* e = rec ? reinterpret_cast<EventRec*>(rec->object) : nullptr;
  HandleRec* changeRec = changeEvent != 0 ? FindHandle(changeEvent, HandleKind::Event) : nullptr;
  EventRec* c = changeRec ? reinterpret_cast<EventRec*>(changeRec->object) : nullptr;
  EventRec* l = life != 0 ? LifeByHandle(life) : nullptr;
  if (!e || e->life || (changeEvent != 0 && (!c || c->life)) || (life != 0 && !l)) return WATCH_FAILED;
  // The records outlive every handle within the world, so the wait may look at them after a close.
  auto over = [e, c, l] { return e->set || (c && c->set) || (l && !Held(l)); };
  if (!over()) {
    const Clock deadline = timeoutMs == kWaitForever ? kNever : W().now + timeoutMs;
    Block(over, deadline, "a watch");
  }
  if (Program* p = ProgramOf(Self())) ++W().events->watchWakeUps[p->name];
  if (e->set) {
    e->set = false;
    return WATCH_WOKEN;
  }
  if (c && c->set) {
    c->set = false;
    return WATCH_CHANGED;
  }
  return l && !Held(l) ? WATCH_LIFE_ENDED : WATCH_TIMED_OUT;
}

}  // namespace plat

namespace sim {

using namespace detail;

bool LifeObjectHeldByName(const std::u16string& name) {
  EventRec* life = LifeByName(name);
  return life && Held(life);
}

std::uint64_t WatchWakeUps(const std::string& program) {
  auto& counts = W().events->watchWakeUps;
  auto it = counts.find(program);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace sim
