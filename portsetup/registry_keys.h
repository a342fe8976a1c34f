// The registry keys and values through which the driver and the settings program meet, and who may do what
// with them. The routines that read and write them are in portsetup/registry_store.h; nothing else touches
// these keys.
//
// Every value is binary, exactly one byte, under HKEY_CURRENT_USER. A value that is missing, unreadable, of
// another type or longer than one byte reads as its default.
//
// | key                  | value         | default | meaning                                  | created by |
// |----------------------|---------------|---------|------------------------------------------|------------|
// | Software\KBAppFlag   | InitedFlag    | 1       | 0: the user switched the keyboard off    | the page   |
// |                      | RegSoundFlag  | 0       | non-zero: key click on                   | the page   |
// |                      | RegREPReat    | 50      | repeat interval in ms minus 100          | the page   |
// | Software\ZelqAppFlag | ZelqAppInited | 0       | 1: the settings program has the keyboard | both       |
//
// The settings key: the driver and the settings program's start only open and read it (a missing key reads
// as all defaults: a fresh device has the keyboard on). The Settings page writes every choice the user makes
// with a click or the trackbar, creating the key when it is missing, so that a choice is stored whatever was
// stored before; what it writes of its own accord (the start's echo of the click box) goes only into a key
// that exists.
//
// The handover key: created by whichever program finds it missing first. The driver's watcher keeps it open
// and lowers the flag when it holds the keyboard; the settings program raises it at its start (a key that
// did not exist is created with the flag raised, and nothing waits, since no driver watches it yet: a driver
// started later must still see that the keyboard is taken) and when its page asks a driver again to let go,
// and lowers it when it hands the keyboard back.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr const plat::Char* REGKEY_SETTINGS = u"Software\\KBAppFlag";
inline constexpr const plat::Char* REGVAL_ENABLED = u"InitedFlag";
inline constexpr const plat::Char* REGVAL_SOUND = u"RegSoundFlag";
inline constexpr const plat::Char* REGVAL_REPEAT = u"RegREPReat";

inline constexpr std::uint8_t REGDEF_ENABLED = 1;
inline constexpr std::uint8_t REGDEF_SOUND = 0;
inline constexpr std::uint8_t REGDEF_REPEAT = 50;  // 150 ms
// RegREPReat stores the repeat interval minus this many ms.
inline constexpr std::uint32_t REG_REPEAT_BASE_MS = 100;

inline constexpr const plat::Char* REGKEY_HANDOVER = u"Software\\ZelqAppFlag";
inline constexpr const plat::Char* REGVAL_HANDOVER = u"ZelqAppInited";

// The settings program's life object: taken before it raises the handover flag and held until it has let go
// of the keyboard and lowered the flag again. The system frees it when the program ends in any way, so the
// driver learns of a settings program that was killed while the flag stood raised.
inline constexpr const plat::Char* LIFE_SETTINGS_PROGRAM = u"ArvoNimbraKeyboardSettingsRunning";
