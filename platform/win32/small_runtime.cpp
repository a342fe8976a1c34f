// Private to the Windows backend, linked into the driver only: stand-ins for two parts of the compiler's
// start-up code that the driver never uses, so that they take no room in its small binary.
//   - Thread-local storage: the start-up code links the support for compiler thread-locals (a TLS
//     directory, a callback run at every thread's start and end, a list of destructors kept with calloc)
//     through these four names. The program has no compiler thread-locals: the backend keeps what it needs
//     per thread in a slot of the system's own (tls_slot.h). With them defined here the support is not
//     linked, and the system runs no callback of ours at every thread start.
//   - The math-error report: printed with fprintf only when a program asks for it, which this one never
//     does (it has no floating-point work).
#include "platform/win32/win32_system.h"

extern "C" {

// extern: a const at namespace scope would otherwise stay inside this file.
extern const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;
int __mingw_initltsdrot_force = 0;
int __mingw_initltsdyn_force = 0;
int __mingw_initltssuo_force = 0;

int _matherr(struct _exception*) {
  return 0;
}

}  // extern "C"
