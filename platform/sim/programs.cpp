// Simulated programs: a main thread with its own module instance. When the main routine returns the process
// ends, as on the handheld: its other threads, windows, timers and handles go with it.
#include "platform/sim/world.h"

namespace sim::detail {

Program* ProgramOf(Thread* t) {
  return t ? t->program : nullptr;
}

Program* TestProgram() {
  return W().test ? W().test->program : nullptr;
}

// Every program name keeps one instance value for the world's life, so resources can be found by instance.
plat::Instance InstanceForName(const std::string& name) {
  auto& instances = W().instances;
  auto it = instances.find(name);
  if (it != instances.end()) return it->second;
  plat::Instance instance = static_cast<plat::Instance>(0x10000 * (instances.size() + 1));
  instances[name] = instance;
  return instance;
}

std::string ProgramNameForInstance(plat::Instance instance) {
  for (auto& [name, value] : W().instances) {
    if (value == instance) return name;
  }
  return std::string();
}

void EndProgram(Program* p) {
  p->ended = true;
  for (auto& t : W().threads) {
    if (t->program == p && t.get() != p->main) EndThreadFromOutside(t.get(), 0, false);
  }
  CloseHandlesOfProgram(p);
}

}  // namespace sim::detail

namespace plat {

plat::Instance GetModuleInstance() {
  sim::detail::SwitchPoint();
  sim::detail::Program* p = sim::detail::ProgramOf(sim::detail::Self());
  return p ? p->instance : 0;
}

}  // namespace plat

namespace sim {

using namespace detail;

static Program* ProgramByHandle(plat::Handle handle) {
  auto& handles = W().handles;
  auto it = handles.find(handle);
  if (it == handles.end() || it->second.kind != HandleKind::Program) return nullptr;
  return reinterpret_cast<Program*>(it->second.object);
}

plat::Handle StartProgram(const std::string& name, std::function<int(plat::Instance)> main) {
  World& w = W();
  auto owned = std::make_unique<Program>();
  Program* p = owned.get();
  p->name = name;
  p->instance = InstanceForName(name);
  w.programs.push_back(std::move(owned));
  p->handle = NewHandle(HandleKind::Program, reinterpret_cast<std::intptr_t>(p));
  p->main = NewThread(
      [p, main] {
        p->exitCode = main(p->instance);
        Self()->exitCode = static_cast<std::uint32_t>(p->exitCode);
      },
      name, p);
  return p->handle;
}

void KillProgram(plat::Handle program) {
  Program* p = ProgramByHandle(program);
  if (!p || p->ended) return;
  // Each thread killed is an end from outside, on purpose: what it had not done yet was cut off by design.
  World& w = W();
  for (auto& t : w.threads) {
    if (t->program == p && !t->ended) {
      w.threadEnds.push_back(sim::ThreadEndFromOutside{static_cast<std::uint32_t>(w.now), t->handle, 1,
                                                       Self()->handle, false, false});
    }
  }
  if (p->main) EndThreadFromOutside(p->main, 1, false);
  p->exitCode = 1;
  EndProgram(p);
}

bool ProgramEnded(plat::Handle program) {
  Program* p = ProgramByHandle(program);
  return !p || p->ended;
}

int ProgramExitCode(plat::Handle program) {
  Program* p = ProgramByHandle(program);
  return p ? p->exitCode : -1;
}

std::vector<plat::Handle> ProgramThreads(plat::Handle program) {
  std::vector<plat::Handle> out;
  Program* p = ProgramByHandle(program);
  if (!p) return out;
  if (p->main && !p->main->ended) out.push_back(p->main->handle);
  for (auto& t : W().threads) {
    if (t->program == p && t.get() != p->main && !t->ended) out.push_back(t->handle);
  }
  return out;
}

plat::Instance ProgramInstance(const std::string& name) {
  return InstanceForName(name);
}

}  // namespace sim
