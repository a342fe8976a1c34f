// The keyboard emulator's command line.
#pragma once

#include <cstdio>

namespace kbemu {

// Exit codes: 0 done, 1 the device failed, 2 bad usage or input, or a refused device (nothing is sent).
int Run(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace kbemu
