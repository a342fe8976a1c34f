// Events. Nothing in the system waits on a named one; the outside world (the backlight driver) does, so a
// pulse is an effect in the trace. Unnamed automatic-reset events are waited on: a wait blocks in the
// scheduler until a set or its deadline.
#include "platform/sim/events.h"

namespace sim::detail {

static EventRec* Live(const std::u16string& name) {
  for (auto& e : W().events->all) {
    if (e->handles > 0 && !e->life && !name.empty() && e->name == name) return e.get();
  }
  return nullptr;
}

void CloseEventHandle(HandleRec& rec) {
  auto* e = reinterpret_cast<EventRec*>(rec.object);
  if (e->handles > 0) --e->handles;
}

void SetEventRecord(EventRec* e) {
  e->set = true;
  ++e->sets;
}

static EventRec* FromHandle(plat::Handle h) {
  HandleRec* rec = FindHandle(h, HandleKind::Event);
  return rec ? reinterpret_cast<EventRec*>(rec->object) : nullptr;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

Handle CreateNamedEvent(const Char* name, bool manualReset, bool initiallySet) {
  SwitchPoint();
  std::u16string n = Text(name);
  EventRec* e = Live(n);
  if (!e) {
    auto owned = std::make_unique<EventRec>();
    owned->name = n;
    owned->manualReset = manualReset;
    owned->set = initiallySet;
    e = owned.get();
    W().events->all.push_back(std::move(owned));
  }
  ++e->handles;
  return NewHandle(HandleKind::Event, reinterpret_cast<std::intptr_t>(e));
}

bool PulseEvent(Handle event) {
  SwitchPoint();
  EventRec* e = FromHandle(event);
  if (!e) return false;
  // A pulse releases the waiters and leaves the event clear.
  e->set = false;
  Record(sim::EffectKind::Pulse).text = e->name;
  return true;
}

bool SetEvent(Handle event) {
  SwitchPoint();
  EventRec* e = FromHandle(event);
  if (!e) return false;
  e->set = true;
  ++e->sets;
  return true;
}

Handle CreateAutoResetEvent() {
  SwitchPoint();
  auto owned = std::make_unique<EventRec>();
  EventRec* e = owned.get();
  e->handles = 1;
  W().events->all.push_back(std::move(owned));
  return NewHandle(HandleKind::Event, reinterpret_cast<std::intptr_t>(e));
}

bool WaitEvent(Handle event, std::uint32_t timeoutMs) {
  EventRec* e = FromHandle(event);
  if (!e) {
    SwitchPoint();
    return false;
  }
  if (!e->set) {
    Clock deadline = timeoutMs == kWaitForever ? kNever : W().now + timeoutMs;
    // The record outlives every handle within the world, so the wait may look at it after a close.
    Block([e] { return e->set; }, deadline, "an event");
  } else {
    SwitchPoint();
  }
  if (!e->set) return false;
  if (!e->manualReset) e->set = false;
  return true;
}

std::uint64_t GetMonotonicMs() {
  SwitchPoint();
  return W().now;
}

}  // namespace plat

namespace sim {

using namespace detail;

bool NamedEventExists(const std::u16string& name) {
  return Live(name) != nullptr;
}

bool NamedEventIsSet(const std::u16string& name) {
  EventRec* e = Live(name);
  return e && e->set;
}

bool NamedEventIsManualReset(const std::u16string& name) {
  EventRec* e = Live(name);
  return e && e->manualReset;
}

int NamedEventHandleCount(const std::u16string& name) {
  EventRec* e = Live(name);
  return e ? e->handles : 0;
}

std::uint64_t EventSetCount(plat::Handle event) {
  HandleRec* rec = FindHandle(event, HandleKind::Event);
  return rec ? reinterpret_cast<EventRec*>(rec->object)->sets : 0;
}

}  // namespace sim
