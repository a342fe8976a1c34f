#include "tools/keytrace/program_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/sim/sim.h"
#include "tools/keytrace/programs/program_module.h"

#if defined(__SANITIZE_ADDRESS__)
// What a program had on its heap when it was killed, or still ran when the world ended, goes with its process
// on a real system; here it stays behind in the one test process. Allocations made under a program's main
// thread (which starts in the lambda of StartProgramModule below) are therefore not leaks; those of its
// worker threads and of the tool itself still are.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:tools/keytrace/program_loader.cpp\n";
}
#endif

namespace keytrace {
namespace {

const char* ModuleFile(ProgramKind kind) {
  return kind == ProgramKind::Driver ? "tolvek_program.so" : "nimbrakb_program.so";
}

const char* ProgramName(ProgramKind kind) {
  return kind == ProgramKind::Driver ? "Tolvek" : "NimbraKB";
}

// The module's file: from NIMBRA_PROGRAMS_DIR, else installed beside the tool (../lib/nimbra), else in the
// build tree.
std::string FindModule(ProgramKind kind) {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("NIMBRA_PROGRAMS_DIR")) {
    dirs.emplace_back(env);
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string exe(self, static_cast<std::size_t>(n));
    dirs.push_back(exe.substr(0, exe.rfind('/')) + "/../lib/nimbra");
  }
  dirs.emplace_back(NIMBRA_PROGRAMS_DIR);
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/" + ModuleFile(kind);
    if (access(path.c_str(), R_OK) == 0) {
      return path;
    }
  }
  return std::string();
}

// Copies of a module in memory files: the loader takes a file it has loaded already for the same module, so
// each process needs a file of its own. A copy is used again once its module has been unloaded.
struct ModuleCopies {
  std::string image;
  std::vector<int> free;
};
ModuleCopies g_copies[2];

struct Loaded {
  plat::Handle program = 0;
  ProgramKind kind = ProgramKind::Driver;
  void* library = nullptr;
  int fd = -1;
  ProgramModuleThreads threads = nullptr;
};
std::vector<Loaded> g_loaded;

int TakeCopy(ProgramKind kind, std::string* problem) {
  ModuleCopies& copies = g_copies[static_cast<int>(kind)];
  if (!copies.free.empty()) {
    const int fd = copies.free.back();
    copies.free.pop_back();
    return fd;
  }
  if (copies.image.empty()) {
    const std::string path = FindModule(kind);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
      *problem = std::string("cannot find the program module ") + ModuleFile(kind) +
                 " (set NIMBRA_PROGRAMS_DIR to its folder)";
      return -1;
    }
    copies.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int fd = memfd_create(ModuleFile(kind), MFD_CLOEXEC);
  if (fd < 0 ||
      write(fd, copies.image.data(), copies.image.size()) != static_cast<ssize_t>(copies.image.size())) {
    *problem = "cannot make a copy of the program module";
    if (fd >= 0) {
      close(fd);
    }
    return -1;
  }
  return fd;
}

Loaded* Find(plat::Handle program) {
  for (Loaded& loaded : g_loaded) {
    if (loaded.program == program) {
      return &loaded;
    }
  }
  return nullptr;
}

}  // namespace

plat::Handle StartProgramModule(ProgramKind kind, std::string* problem) {
  const int fd = TakeCopy(kind, problem);
  if (fd < 0) {
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *problem = std::string("cannot load ") + ModuleFile(kind) + ": " + dlerror();
    g_copies[static_cast<int>(kind)].free.push_back(fd);
    return 0;
  }
  auto main = reinterpret_cast<ProgramModuleMain>(dlsym(library, kProgramModuleMain));
  auto threads = reinterpret_cast<ProgramModuleThreads>(dlsym(library, kProgramModuleThreads));
  auto fresh = reinterpret_cast<ProgramModuleFresh>(dlsym(library, kProgramModuleFresh));
  if (main == nullptr || threads == nullptr || fresh == nullptr || fresh() != 1) {
    *problem = std::string(ModuleFile(kind)) +
               (fresh != nullptr && fresh() != 1 ? ": a copy was not unloaded, its process state is not fresh"
                                                 : ": an entry is missing");
    dlclose(library);
    g_copies[static_cast<int>(kind)].free.push_back(fd);
    return 0;
  }
  Loaded loaded;
  loaded.kind = kind;
  loaded.library = library;
  loaded.fd = fd;
  loaded.threads = threads;
  loaded.program =
      sim::StartProgram(ProgramName(kind), [main](plat::Instance instance) { return main(instance); });
  g_loaded.push_back(loaded);
  return loaded.program;
}

bool ProgramKeyPathThreads(plat::Handle program, plat::Handle* reader, plat::Handle* output) {
  *reader = 0;
  *output = 0;
  Loaded* loaded = Find(program);
  if (loaded == nullptr) {
    return false;
  }
  if (!sim::ProgramEnded(program)) {
    loaded->threads(reader, output);
  }
  return true;
}

bool ProgramReads(plat::Handle program) {
  plat::Handle reader = 0;
  plat::Handle output = 0;
  return ProgramKeyPathThreads(program, &reader, &output) && reader != 0 && !sim::ThreadEnded(reader);
}

void UnloadProgramModules() {
  for (Loaded& loaded : g_loaded) {
    dlclose(loaded.library);
    g_copies[static_cast<int>(loaded.kind)].free.push_back(loaded.fd);
  }
  g_loaded.clear();
}

}  // namespace keytrace
