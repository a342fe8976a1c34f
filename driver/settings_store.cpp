#include "driver/settings_store.h"

#include "keypath/key_state.h"
#include "portsetup/registry_store.h"

namespace {

constexpr std::uint32_t kRepeatDelayMs = 250;

}  // namespace

bool LoadSettings() {
  // Nothing stored, or no flag stored, leaves the keyboard on: only the user's click stores it off.
  if (!KeyboardEnabledSetting()) {
    return false;
  }
  g_bSoundOn = ReadSetting(REGVAL_SOUND, REGDEF_SOUND) != 0 ? 1 : 0;
  g_nRepeatInterval = RepeatIntervalSetting();
  g_nRepeatDelay = kRepeatDelayMs;
  return true;
}
