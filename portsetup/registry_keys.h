// The registry keys and values through which the driver and the settings program meet. Every flag or small
// number is a binary value of exactly one byte under HKEY_CURRENT_USER.
#pragma once

#include "platform/platform.h"

// The settings, written by the settings program's Settings page.
inline constexpr const plat::Char* REGKEY_SETTINGS = u"Software\\KBAppFlag";
inline constexpr const plat::Char* REGVAL_ENABLED = u"InitedFlag";  // non-zero: keyboard enabled
inline constexpr const plat::Char* REGVAL_SOUND = u"RegSoundFlag";  // non-zero: key click on
inline constexpr const plat::Char* REGVAL_REPEAT = u"RegREPReat";   // repeat interval in ms minus 100

// The handover flag: 1 while the settings program has taken the keyboard, 0 while the driver may keep it.
inline constexpr const plat::Char* REGKEY_HANDOVER = u"Software\\ZelqAppFlag";
inline constexpr const plat::Char* REGVAL_HANDOVER = u"ZelqAppInited";

// The settings program's life object: taken before it raises the handover flag and held until it has let go
// of the keyboard and lowered the flag again. The system frees it when the program ends in any way, so the
// driver learns of a settings program that was killed while the flag stood raised.
inline constexpr const plat::Char* LIFE_SETTINGS_PROGRAM = u"ArvoNimbraKeyboardSettingsRunning";
