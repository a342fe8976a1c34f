// The program entry of the Windows build (target plat_entry). Each program defines ProgramMain and so
// never sees the system's entry with its system types; the command line and show command are not passed
// on, as no program of this system uses them.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"
#include "platform/win32/win32_cast.h"

int ProgramMain(plat::Instance instance);

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return ProgramMain(reinterpret_cast<plat::Instance>(instance));
}
