// The one way both programs read and write the settings and the handover flag (the table of keys, values,
// defaults and who creates what is in portsetup/registry_keys.h). No failure is reported: a key or value
// that cannot be read takes its default, and a write that fails is passed over.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/platform.h"
#include "portsetup/registry_keys.h"

// One setting read from "Software\KBAppFlag"; `missing` when the key or the value is missing or unreadable.
std::uint8_t ReadSetting(const plat::Char* name, std::uint8_t missing);

// Whether the stored settings leave the keyboard on: only a stored 0 switches it off. The driver takes the
// keyboard by it, and the settings program's page starts from it.
bool KeyboardEnabledSetting();

// The repeat interval in ms that the stored RegREPReat gives (150 when it is missing).
std::uint32_t RepeatIntervalSetting();

struct SettingByte {
  const plat::Char* name;
  std::uint8_t value;
};

// Stores a choice of the user's, whatever was stored before: the key is created when it is missing.
void StoreSettings(std::initializer_list<SettingByte> values);

// Writes into the settings key only where one exists: for what the program writes of its own accord, which
// must not make a key on a device where the user has chosen nothing.
void RewriteStoredSettings(std::initializer_list<SettingByte> values);

// The handover flag in a key that the caller keeps open (the driver's watcher): opened, or created when
// missing; false when it can be neither.
bool OpenHandoverKey(plat::RegKey* key);
void WriteHandoverFlag(plat::RegKey key, bool raised);
// A missing or unreadable flag counts as lowered.
bool HandoverFlagRaised(plat::RegKey key);

// The settings program's raise: true when the key existed and the flag is now raised (a driver may watch it
// and let go of the port). A missing key is created without a value and false is returned: no driver has
// ever watched it, so none holds the port.
bool RaiseHandoverFlag();
// The settings program hands the keyboard back: the flag lowered where the key exists.
void LowerHandoverFlag();
