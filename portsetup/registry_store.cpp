#include "portsetup/registry_store.h"

namespace {

constexpr auto kRoot = plat::RegRoot::CurrentUser;

void WriteByte(plat::RegKey key, const plat::Char* name, std::uint8_t value) {
  plat::RegWriteValue(key, name, plat::REG_TYPE_BINARY, &value, 1);
}

void WriteSettings(bool createKey, std::initializer_list<SettingByte> values) {
  plat::RegKey key = 0;
  const bool opened = createKey ? plat::RegCreateKey(kRoot, REGKEY_SETTINGS, &key)
                                : plat::RegOpenKey(kRoot, REGKEY_SETTINGS, &key);
  if (!opened) {
    return;
  }
  for (const SettingByte& setting : values) {
    WriteByte(key, setting.name, setting.value);
  }
  plat::RegCloseKey(key);
}

}  // namespace

std::uint8_t ReadSetting(const plat::Char* name, std::uint8_t missing) {
  plat::RegKey key = 0;
  if (!plat::RegOpenKey(kRoot, REGKEY_SETTINGS, &key)) {
    return missing;
  }
  std::uint8_t value = 0;
  // The result is kept so that the key is closed whether or not the read succeeded.
  const bool read = plat::RegReadByte(key, name, &value);
  plat::RegCloseKey(key);
  return read ? value : missing;
}

bool KeyboardEnabledSetting() {
  return ReadSetting(REGVAL_ENABLED, REGDEF_ENABLED) != 0;
}

std::uint32_t RepeatIntervalSetting() {
  // The sum is 32 bits wide, so it cannot wrap: a stored 0 gives 100 ms, 255 gives 355 ms.
  return ReadSetting(REGVAL_REPEAT, REGDEF_REPEAT) + REG_REPEAT_BASE_MS;
}

void StoreSettings(std::initializer_list<SettingByte> values) {
  WriteSettings(true, values);
}

void RewriteStoredSettings(std::initializer_list<SettingByte> values) {
  WriteSettings(false, values);
}

bool OpenHandoverKey(plat::RegKey* key) {
  return plat::RegOpenKey(kRoot, REGKEY_HANDOVER, key) || plat::RegCreateKey(kRoot, REGKEY_HANDOVER, key);
}

void WriteHandoverFlag(plat::RegKey key, bool raised) {
  WriteByte(key, REGVAL_HANDOVER, raised ? 1 : 0);
}

bool HandoverFlagRaised(plat::RegKey key) {
  std::uint8_t flag = 0;
  // Any non-zero byte counts as raised, not just the 1 that WriteHandoverFlag stores.
  return plat::RegReadByte(key, REGVAL_HANDOVER, &flag) && flag != 0;
}

bool RaiseHandoverFlag() {
  plat::RegKey key = 0;
  if (plat::RegOpenKey(kRoot, REGKEY_HANDOVER, &key)) {
    WriteHandoverFlag(key, true);
    plat::RegCloseKey(key);
    return true;
  }
  // No driver has watched the flag yet, so none holds the port; one started later must still find the
  // keyboard taken, or it would take the port whenever the settings program loses it for a moment.
  if (plat::RegCreateKey(kRoot, REGKEY_HANDOVER, &key)) {
    WriteHandoverFlag(key, true);
    plat::RegCloseKey(key);
  }
  return false;
}

void LowerHandoverFlag() {
  plat::RegKey key = 0;
  if (plat::RegOpenKey(kRoot, REGKEY_HANDOVER, &key)) {
    WriteHandoverFlag(key, false);
    plat::RegCloseKey(key);
  }
}
