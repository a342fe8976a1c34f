// What is still to be typed, in the order the keys were pressed: the first typing of every make that made an
// action pending, and the decoder's own actions (shifted arrows, forward delete, Tab, the Start tap, the
// application keys, the Windows key). The pending action says what to repeat while a key is held; it is
// replaced by the next make at once, so on its own it loses a key whose make is followed by another byte
// before the output thread has looked. This record does not, and since the output thread alone types all of
// it, oldest first, nothing can overtake a key pressed before it.
//
// Guarded by g_csKeyState. A fixed ring, no allocation.
#pragma once

#include <cstdint>

// What an entry of the ring stands for. Only a first typing can go on to repeat; the decoder's own actions
// are typed once, with the feedback the decoder would have given them.
inline constexpr std::uint32_t KEYACTION_FIRST_TYPING = 0;   // the pending action made by a make
inline constexpr std::uint32_t KEYACTION_SHIFTED_ARROW = 1;  // vk: the arrow, sent inside Shift
inline constexpr std::uint32_t KEYACTION_FORWARD_DELETE = 2;
inline constexpr std::uint32_t KEYACTION_TAB = 3;
inline constexpr std::uint32_t KEYACTION_START_TAP = 4;
inline constexpr std::uint32_t KEYACTION_APP_KEY = 5;      // vk: the Windows key, vk2: the application button
inline constexpr std::uint32_t KEYACTION_WINDOWS_KEY = 6;  // vk: the Windows key (the Shift-and-Fn chord)

// One action as the output thread types it, and the make (by its count) that it came from.
struct KeyAction {
  std::uint32_t ch;         // g_nPendingChar: the character, or 255 for a virtual-key action
  std::uint32_t vkMode;     // g_bVkMode
  std::uint32_t vk;         // g_nPendingVk
  std::uint32_t vk2;        // g_nPendingVk2
  std::uint32_t shiftDown;  // g_bShiftDown when the copy was taken (at the make, for an owed typing)
  std::uint32_t makeCount;  // g_nMakeCount right after the make
  std::uint32_t kind = KEYACTION_FIRST_TYPING;
};

// Half a second of makes at the line's full rate (4800 baud: 480 bytes a second, a make and a break per key,
// so 240 makes a second): an output thread kept from running that long still loses nothing.
inline constexpr std::uint32_t OWED_TYPINGS_CAPACITY = 128;

// Once the ring is full it refuses every new entry until it has drained to empty, and counts each refusal
// here: what is typed is then exactly a prefix of what was pressed, never text with a hole in its middle,
// and the user, told of every refusal, types on from where the text stops. Taking entries again as soon as
// one slot is free would type the keys of that moment after a gap of lost ones.
extern std::uint32_t g_nOwedTypingsDropped;

// Records an action to type, after every one recorded before it. False when the ring refuses it (see
// above); the caller then tells the user. The caller holds g_csKeyState.
bool OweAction(const KeyAction& action);
// Takes the oldest owed typing; false when none is owed. The caller holds g_csKeyState.
bool TakeOwedTyping(KeyAction* action);
// How many first typings are owed. The caller holds g_csKeyState.
std::uint32_t OwedTypingCount();
// Forgets every owed typing: a new run of the reader starts with nothing owed from an earlier one.
void ForgetOwedTypings();
