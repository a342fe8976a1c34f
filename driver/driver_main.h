// The driver program's entry. The system's own entry point (from the platform) calls it.
#pragma once

#include "platform/platform.h"

// Runs the driver from start-up to the end of its message loop; the exit code is 0 on every path.
int ProgramMain(plat::Instance instance);
