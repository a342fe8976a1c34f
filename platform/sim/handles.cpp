// The handle table: one numbering for ports, threads, events, libraries and the other kernel objects, never
// reused within a world, so that a closed handle stays closed.
#include "platform/sim/world.h"

namespace sim::detail {

void ClosePortHandle(plat::Handle handle, HandleRec& rec);
void CloseEventHandle(HandleRec& rec);
void ReleaseLibraryHandle(HandleRec& rec);

plat::Handle NewHandle(HandleKind kind, std::intptr_t object) {
  World& w = W();
  plat::Handle h = w.nextHandle;
  w.nextHandle += 4;
  HandleRec rec;
  rec.kind = kind;
  rec.object = object;
  rec.owner = w.current ? w.current->program : nullptr;
  w.handles[h] = rec;
  return h;
}

HandleRec* FindHandle(plat::Handle handle, HandleKind kind) {
  auto& handles = W().handles;
  auto it = handles.find(handle);
  if (it == handles.end() || it->second.kind != kind || !it->second.open) return nullptr;
  return &it->second;
}

void CloseHandlesOfProgram(Program* p) {
  for (auto& [h, rec] : W().handles) {
    if (rec.owner != p || !rec.open) continue;
    if (rec.kind == HandleKind::Port) ClosePortHandle(h, rec);
    if (rec.kind == HandleKind::Event) CloseEventHandle(rec);
    if (rec.kind == HandleKind::Library) ReleaseLibraryHandle(rec);
    rec.open = false;
  }
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

bool CloseHandle(Handle handle) {
  SwitchPoint();
  auto& handles = W().handles;
  auto it = handles.find(handle);
  if (it == handles.end() || !it->second.open) return false;
  HandleRec& rec = it->second;
  switch (rec.kind) {
    case HandleKind::Port:
      ClosePortHandle(handle, rec);
      break;
    case HandleKind::Event:
      CloseEventHandle(rec);
      break;
    case HandleKind::Thread:
      break;
    default:
      return false;  // libraries, icons and the like are released by their own operations
  }
  rec.open = false;
  return true;
}

}  // namespace plat
