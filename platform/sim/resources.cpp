// Resources of the simulated programs: registered as resource-script text per program name and found through
// the module instance, as the programs load them.
#include <cstdio>

#include "platform/sim/resource_script.h"

namespace sim::detail {

// Keeps one ResourceSet per program name, filled by the Register functions from script text or a
// script file, whose quoted includes are expanded first. The plat functions find the set through a
// module instance, where 0 means the calling thread's own program, and hand out strings and
// handles; the sim functions look it up by program name and give out copies. A lookup that finds
// nothing ends in 0, false or an empty result, so registration has to come before loading.
ResourceSet* ResourcesFor(plat::Instance instance) {
  std::string name = instance == 0 ? (Self()->program ? Self()->program->name : std::string())
                                   : ProgramNameForInstance(instance);
  auto& all = W().resources->byProgram;
  auto it = all.find(name);
  return it == all.end() ? nullptr : &it->second;
}

static ResourceSet* ResourcesByName(const std::string& program) {
  auto& all = W().resources->byProgram;
  auto it = all.find(program);
  return it == all.end() ? nullptr : &it->second;
}

// Appends to text and does not clear it. Binary mode keeps the bytes as they are, including any
// \r.
static bool ReadFile(const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  std::fclose(f);
  return true;
}

// Puts the text of every `#include "file"` in its place, relative to the including file.
static bool ExpandIncludes(const std::string& path, int depth, std::string* out,
                           std::vector<std::string>* problems) {
  std::string text;
  if (!ReadFile(path, &text)) return false;
  // Keeps the slash: res/app.rc gives res/. Without a slash find_last_of returns npos, npos + 1
  // wraps to 0, and the folder is empty.
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t hash = line.find_first_not_of(" \t");
    std::size_t quote = line.find('"');
    // The depth limit ends includes that lead back to themselves. A line not expanded, because of
    // the limit or because it uses angle brackets, is copied and later emptied by
    // ReadResourceScript as a directive.
    if (hash != std::string::npos && line.compare(hash, 8, "#include") == 0 && quote != std::string::npos &&
        depth < 8) {
      std::string name = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
      // An unreadable include is noted as a problem and the rest of the file is still expanded;
      // false is returned just for the file named by path itself.
      if (!ExpandIncludes(folder + name, depth + 1, out, problems)) {
        problems->push_back(path + ": cannot read the included file " + name);
      }
    } else {
      *out += line;
    }
    *out += '\n';
    start = end + 1;
  }
  return true;
}

}  // namespace sim::detail

namespace plat {

using namespace sim::detail;

int LoadStringResource(Instance instance, std::uint32_t id, Char* buffer, int chars) {
  SwitchPoint();
  ResourceSet* r = ResourcesFor(instance);
  // Asks with count first, because operator[] would add an empty string under an unknown id.
  if (!r || !r->strings.count(id)) {
    if (buffer && chars > 0) buffer[0] = 0;
    return 0;
  }
  return CopyOut(r->strings[id], buffer, chars);
}

Handle LoadIconResource(Instance instance, std::uint32_t id) {
  SwitchPoint();
  ResourceSet* r = ResourcesFor(instance);
  if (!r || !r->icons.count(id)) return 0;
  return NewHandle(HandleKind::Icon, static_cast<std::intptr_t>(id));
}

Handle GetStockObject(int object) {
  SwitchPoint();
  if (object != STOCK_WHITE_BRUSH) return 0;
  auto& state = *W().resources;
  // Made at the first request and then shared, so later calls get the same handle.
  if (!state.whiteBrush) state.whiteBrush = NewHandle(HandleKind::Brush, object);
  return state.whiteBrush;
}

Handle LoadAcceleratorTable(Instance instance, std::uint32_t id) {
  SwitchPoint();
  ResourceSet* r = ResourcesFor(instance);
  if (!r) return 0;
  auto it = r->accelerators.find(id);
  if (it == r->accelerators.end()) return 0;
  auto& loaded = W().resources->loadedTables;
  // The handle carries a pointer to this copy. The copy has its own allocation, so it stays in
  // place when more tables are loaded or the program's script is registered again.
  loaded.push_back(std::make_unique<std::vector<sim::Accelerator>>(it->second));
  return NewHandle(HandleKind::Accelerators, reinterpret_cast<std::intptr_t>(loaded.back().get()));
}

}  // namespace plat

namespace sim {

using namespace detail;

// Replaces the program's earlier set as a whole. Problems become simulator errors but do not stop
// the registration of what was read.
void RegisterResourceScript(const std::string& program, const std::string& rcText) {
  std::vector<std::string> problems;
  W().resources->byProgram[program] = ReadResourceScript(rcText, &problems);
  for (const auto& p : problems) AddError("resource script of " + program + ", " + p);
}

bool RegisterResourceScriptFile(const std::string& program, const std::string& path) {
  std::string text;
  std::vector<std::string> problems;
  if (!ExpandIncludes(path, 0, &text, &problems)) return false;
  for (const auto& p : problems) AddError(p);
  // The script reader sees the expanded text, so the line numbers in its problems count included
  // lines too.
  RegisterResourceScript(program, text);
  return true;
}

// A null out just asks whether the dialog exists. When the result is false, out is left as it was.
bool GetDialogTemplate(const std::string& program, std::uint32_t id, DialogTemplate* out) {
  ResourceSet* r = ResourcesByName(program);
  if (!r || !r->dialogs.count(id)) return false;
  if (out) *out = r->dialogs[id];
  return true;
}

// An unknown program, an unknown id and a table without entries give the same empty result.
std::vector<Accelerator> GetAcceleratorTable(const std::string& program, std::uint32_t id) {
  ResourceSet* r = ResourcesByName(program);
  if (!r || !r->accelerators.count(id)) return {};
  return r->accelerators[id];
}

bool GetStringResource(const std::string& program, std::uint32_t id, std::u16string* out) {
  ResourceSet* r = ResourcesByName(program);
  if (!r || !r->strings.count(id)) return false;
  if (out) *out = r->strings[id];
  return true;
}

bool HasIconResource(const std::string& program, std::uint32_t id) {
  ResourceSet* r = ResourcesByName(program);
  return r && r->icons.count(id) > 0;
}

}  // namespace sim
