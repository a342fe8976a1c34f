// The settings program NimbraKB as a loadable module for the replay tool's whole-system mode. Its one
// application object is made on the program's main thread as the program starts, before the entry runs,
// as the global of the real build is.
#include "keypath/key_state.h"
#include "platform/framework/win_app.h"
#include "settings/nimbra_kb_app.h"
#include "tools/keytrace/programs/program_module.h"

namespace {
int g_bStarted = 0;
}  // namespace

NIMBRA_MODULE_EXPORT int NimbraProgramMain(plat::Instance instance) {
  g_bStarted = 1;
  CNimbraKBApp app;
  return ProgramMain(instance);
}

NIMBRA_MODULE_EXPORT void NimbraKeyPathThreads(plat::Handle* reader, plat::Handle* output) {
  *reader = g_hReaderThread;
  *output = g_hOutputThread;
}

NIMBRA_MODULE_EXPORT int NimbraModuleFresh() {
  return g_bStarted == 0 ? 1 : 0;
}
