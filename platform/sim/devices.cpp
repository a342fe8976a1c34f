// The OEM text, loadable libraries that a test registers with their exports, files, the shell's execute
// operation and start-at-event registrations.
#include "platform/sim/devices.h"

namespace sim::detail {

static DeviceState& D() {
  return *W().devices;
}

static std::u16string BaseName(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// A library is found by its full name, or by its file name alone when either side gives no folder.
static LibraryRec* LibraryByName(const std::u16string& name) {
  for (auto& l : D().libraries) {
    if (SameText(l->fileName, name)) return l.get();
  }
  for (auto& l : D().libraries) {
    bool eitherBare = BaseName(l->fileName) == l->fileName || BaseName(name) == name;
    if (eitherBare && SameText(BaseName(l->fileName), BaseName(name))) return l.get();
  }
  return nullptr;
}

static std::vector<std::u16string>::iterator FindFile(const std::u16string& path) {
  auto& files = D().files;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (SameText(*it, path)) return it;
  }
  return files.end();
}

void ReleaseLibraryHandle(HandleRec& rec) {
  --reinterpret_cast<LibraryRec*>(rec.object)->loaded;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

bool QueryOemInfo(Char* buffer, std::uint32_t chars) {
  SwitchPoint();
  const std::u16string& text = D().oemInfo;
  if (D().oemInfoFails || !buffer || text.size() + 1 > chars) return false;
  CopyOut(text, buffer, static_cast<int>(chars));
  return true;
}

Handle LoadLibrary(const Char* fileName) {
  SwitchPoint();
  LibraryRec* l = LibraryByName(Text(fileName));
  if (!l) return 0;
  ++l->loaded;
  ++l->totalLoads;
  return NewHandle(HandleKind::Library, reinterpret_cast<std::intptr_t>(l));
}

LibraryProc GetLibraryExport(Handle library, const char* name) {
  SwitchPoint();
  HandleRec* rec = FindHandle(library, HandleKind::Library);
  if (!rec || !name) return nullptr;
  for (auto& [exportName, proc] : reinterpret_cast<LibraryRec*>(rec->object)->exports) {
    if (exportName == name) return proc;
  }
  return nullptr;
}

bool FreeLibrary(Handle library) {
  SwitchPoint();
  HandleRec* rec = FindHandle(library, HandleKind::Library);
  if (!rec) return false;
  ReleaseLibraryHandle(*rec);
  rec->open = false;
  return true;
}

bool RunAppAtEvent(const Char* program, std::uint32_t event) {
  SwitchPoint();
  std::u16string name = Text(program);
  if (name.empty()) return false;
  auto& regs = D().appAtEvent;
  if (event == NOTIFY_EVENT_NONE) {
    std::erase_if(regs, [&](const sim::AppAtEvent& r) { return SameText(r.program, name); });
    return true;
  }
  for (auto& r : regs) {
    if (SameText(r.program, name) && r.event == event) return true;
  }
  regs.push_back({name, event});
  return true;
}

bool ShellExecute(const Char* verb, const Char* file, const Char* parameters, const Char* directory,
                  int showCommand) {
  SwitchPoint();
  (void)parameters;
  (void)directory;
  std::u16string path = Text(file);
  bool started = FindFile(path) != D().files.end();
  sim::Effect& e = Record(sim::EffectKind::ShellExecute);
  e.text = path;
  e.caption = Text(verb);
  e.flags = started ? 1 : 0;
  e.vk = static_cast<std::uint32_t>(showCommand);
  return started;
}

bool DeleteFile(const Char* path) {
  SwitchPoint();
  auto it = FindFile(Text(path));
  if (it == D().files.end()) return false;
  D().files.erase(it);
  return true;
}

}  // namespace plat

namespace sim {

using namespace detail;

void SetOemInfo(const std::u16string& text) {
  D().oemInfo = text;
}

void SetOemInfoFails(bool fails) {
  D().oemInfoFails = fails;
}

void RegisterLibrary(const std::u16string& fileName,
                     const std::vector<std::pair<std::string, plat::LibraryProc>>& exports) {
  LibraryRec* l = LibraryByName(fileName);
  if (!l || !SameText(l->fileName, fileName)) {
    auto owned = std::make_unique<LibraryRec>();
    owned->fileName = fileName;
    l = owned.get();
    D().libraries.push_back(std::move(owned));
  }
  l->exports = exports;
}

int LibraryLoadCount(const std::u16string& fileName) {
  LibraryRec* l = LibraryByName(fileName);
  return l ? l->loaded : 0;
}

int LibraryTotalLoads(const std::u16string& fileName) {
  LibraryRec* l = LibraryByName(fileName);
  return l ? l->totalLoads : 0;
}

void AddFile(const std::u16string& path) {
  if (FindFile(path) == D().files.end()) D().files.push_back(path);
}

bool FileExists(const std::u16string& path) {
  return FindFile(path) != D().files.end();
}

std::vector<AppAtEvent> AppAtEventRegistrations() {
  return D().appAtEvent;
}

}  // namespace sim
