// The driver program Tolvek as a loadable module for the replay tool's whole-system mode.
#include "driver/driver_main.h"
#include "keypath/key_state.h"
#include "tools/keytrace/programs/program_module.h"

namespace {
int g_bStarted = 0;
}  // namespace

NIMBRA_MODULE_EXPORT int NimbraProgramMain(plat::Instance instance) {
  g_bStarted = 1;
  return ProgramMain(instance);
}

NIMBRA_MODULE_EXPORT void NimbraKeyPathThreads(plat::Handle* reader, plat::Handle* output) {
  *reader = g_hReaderThread;
  *output = g_hOutputThread;
}

NIMBRA_MODULE_EXPORT int NimbraModuleFresh() {
  return g_bStarted == 0 ? 1 : 0;
}
