#include "driver/settings_store.h"

#include "keypath/key_state.h"
#include "platform/platform.h"
#include "portsetup/registry_keys.h"

namespace {

constexpr std::uint32_t kRepeatDelayMs = 250;
constexpr std::uint32_t kRepeatBaseMs = 100;
constexpr std::uint8_t kDefaultRepeat = 50;  // 150 ms

// A value that is missing, or does not fit in one byte, takes the default.
std::uint8_t ReadByte(plat::RegKey key, const plat::Char* name, std::uint8_t missing) {
  std::uint8_t value = 0;
  return plat::RegReadByte(key, name, &value) ? value : missing;
}

}  // namespace

bool LoadSettings() {
  plat::RegKey key = 0;
  if (!plat::RegOpenKey(plat::RegRoot::CurrentUser, REGKEY_SETTINGS, &key)) {
    // Nothing stored yet: the keyboard counts as enabled, with the click off.
    g_nRepeatInterval = kRepeatBaseMs + kDefaultRepeat;
    g_nRepeatDelay = kRepeatDelayMs;
    return true;
  }

  // Only a stored 0 disables the keyboard; a missing or unreadable flag leaves it enabled.
  constexpr std::uint8_t kEnabledWhenMissing = 1;
  if (ReadByte(key, REGVAL_ENABLED, kEnabledWhenMissing) == 0) {
    plat::RegCloseKey(key);
    return false;
  }

  // clang-format off
  g_bSoundOn        = ReadByte(key, REGVAL_SOUND,  0) != 0 ? 1 : 0;
  g_nRepeatInterval = ReadByte(key, REGVAL_REPEAT, kDefaultRepeat) + kRepeatBaseMs;
  g_nRepeatDelay    = kRepeatDelayMs;
  // clang-format on
  plat::RegCloseKey(key);
  return true;
}
