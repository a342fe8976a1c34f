// Named events. Nothing in the system waits on one; the outside world (the backlight driver) does, so a pulse
// is an effect in the trace.
#include "platform/sim/events.h"

namespace sim::detail {

static EventRec* Live(const std::u16string& name) {
  for (auto& e : W().events->all) {
    if (e->handles > 0 && !name.empty() && e->name == name) return e.get();
  }
  return nullptr;
}

void CloseEventHandle(HandleRec& rec) {
  auto* e = reinterpret_cast<EventRec*>(rec.object);
  if (e->handles > 0) --e->handles;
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
  return true;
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

}  // namespace sim
