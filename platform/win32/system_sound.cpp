#include "platform/win32/win32_system.h"

#include "platform/platform.h"

namespace plat {

// The desktop has no key click of its own: the click and the keyboard's sound are the default beep. The
// error sound is the system's own ("critical stop"), which the user knows from refused input. The system
// plays either asynchronously, so the caller is never held up.
void PlaySystemSound(std::uint32_t type) {
  MessageBeep(type == SOUND_ERROR ? MB_ICONHAND : MB_OK);
}

}  // namespace plat
