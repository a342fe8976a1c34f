// Turning one decoded key into events in the handheld's input stream: either injected key events (as if a
// hardware key moved) or posted keyboard messages that carry the character. The routines only issue platform
// calls; they neither touch the shared key state nor give feedback (pulse, click): their callers do.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr std::uint8_t VK_NONE = 0;
inline constexpr std::uint8_t VK_BACK = 8;
inline constexpr std::uint8_t VK_TAB = 9;
inline constexpr std::uint8_t VK_RETURN = 13;
inline constexpr std::uint8_t VK_SHIFT = 16;
inline constexpr std::uint8_t VK_SPACE = 0x20;
inline constexpr std::uint8_t VK_LEFT = 37;
inline constexpr std::uint8_t VK_UP = 38;
inline constexpr std::uint8_t VK_RIGHT = 39;
inline constexpr std::uint8_t VK_DOWN = 40;
inline constexpr std::uint8_t VK_DELETE = 46;
inline constexpr std::uint8_t VK_LWIN = 91;
inline constexpr std::uint8_t VK_APP1 = 0xC1;
inline constexpr std::uint8_t VK_LCONTROL = 0xA2;

// Key-state words of posted messages.
inline constexpr std::uint32_t KEYSTATE_PRESS = 0x80;
inline constexpr std::uint32_t KEYSTATE_PRESS_SHIFTED = 0x2000080;
inline constexpr std::uint32_t KEYSTATE_RELEASE = 0x20000;

struct HeldKeys;

// The routines note in `held` each key they inject, from before its press to after its release, so that a
// caller ended from outside half-way (the output thread, the only one that types) leaves a record of what
// it left down.

// Types character c as a press and a release message, with Shift around them where its key needs it. The
// press carries the current g_nKeyStateFlags, which the caller sets just before.
void PostCharacter(std::uint32_t c, HeldKeys* held = nullptr);
// Enter: a key event where the menu or "Quiver" window exists, else a posted press message.
void PostEnterKey(HeldKeys* held = nullptr);
// Tab: a key event where the menu window exists, else a posted press message.
void PostTabKey(HeldKeys* held = nullptr);
// Deletes the character right of the caret, in the way the foreground program understands.
void PostForwardDelete(HeldKeys* held = nullptr);
// Up (38) or down (40) arrow, with Shift around it when shiftHeld is 1.
void PostArrowKey(std::uint32_t vk, std::uint32_t shiftHeld, HeldKeys* held = nullptr);
// Left (37) or right (39) arrow pressed and released inside a press of Shift: a selection step.
void InjectShiftedArrow(std::uint32_t vk, HeldKeys* held = nullptr);
// A stylus tap on the Start button.
void TapStartButton();
// A virtual-key action: vk down, companion down, vk up, companion up (companion 0: none).
void InjectPendingVk(std::uint32_t vk, std::uint32_t companion, HeldKeys* held = nullptr);

// The foreground window's title into `buffer` (empty when there is no foreground window).
// Titles that do not fit are cut; a buffer longer than every title we compare with keeps a cut title from
// ever comparing equal to one of them.
inline constexpr int TITLE_BUFFER_CHARS = 64;
void GetForegroundTitle(plat::Char (&buffer)[TITLE_BUFFER_CHARS]);
// Exact, case-sensitive comparison of two terminated titles.
bool TitleEquals(const plat::Char* title, const plat::Char* name);
