/*
 * Resolves the hooks with dlopen and dlsym on the first call and keeps pointers and error text in
 * statics, so later calls, even after a failure, report the same outcome.
 */
#include "tests/setuphooks/kellin_loader.h"

#include <dlfcn.h>

namespace {

template <typename Proc>
Proc Find(void* library, const char* name, std::string* error) {
  void* symbol = dlsym(library, name);
  // Appended, not assigned, so that one load names every missing export; the null pointer is still
  // returned.
  if (symbol == nullptr) {
    *error += std::string("no export ") + name + "; ";
  }
  return reinterpret_cast<Proc>(symbol);
}

}  // namespace

const KellinExports& LoadKellin(std::string* error) {
  static std::string loadError;
  static const KellinExports exports = [] {
    KellinExports found;
    // Never closed, because the stored pointers lead into the library.
    void* library = dlopen(KELLIN_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      loadError = std::string("cannot load " KELLIN_LIBRARY_FILE ": ") + (why != nullptr ? why : "?");
      return found;
    }
    found.installInit = Find<InstallInitProc>(library, "Install_Init", &loadError);
    found.installExit = Find<InstallExitProc>(library, "Install_Exit", &loadError);
    found.uninstallInit = Find<UninstallInitProc>(library, "Uninstall_Init", &loadError);
    found.uninstallExit = Find<UninstallExitProc>(library, "Uninstall_Exit", &loadError);
    return found;
  }();
  *error = loadError;
  return exports;
}
