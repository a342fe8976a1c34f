#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace plat {

// The desktop has no key click of its own; every system sound is the default beep, which the system
// plays asynchronously, so the caller (the output thread, between keys) is never held up.
void PlaySystemSound(std::uint32_t) {
  MessageBeep(MB_OK);
}

}  // namespace plat
