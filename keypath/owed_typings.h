// First typings still owed: every make that made an action pending, in the order made, until the output
// thread has typed it once. The pending action says what to repeat while a key is held; it is replaced by
// the next make at once, so on its own it loses a key whose make is followed by another byte before the
// output thread has looked. This record does not: the output thread types what it holds first, oldest first.
//
// Guarded by g_csKeyState. A fixed ring, no allocation.
#pragma once

#include <cstdint>

// One action as the output thread types it, and the make (by its count) that it came from.
struct KeyAction {
  std::uint32_t ch;         // g_nPendingChar: the character, or 255 for a virtual-key action
  std::uint32_t vkMode;     // g_bVkMode
  std::uint32_t vk;         // g_nPendingVk
  std::uint32_t vk2;        // g_nPendingVk2
  std::uint32_t shiftDown;  // g_bShiftDown when the copy was taken (at the make, for an owed typing)
  std::uint32_t makeCount;  // g_nMakeCount right after the make
};

// Half a second of makes at the line's full rate (4800 baud: 480 bytes a second, a make and a break per key,
// so 240 makes a second): an output thread kept from running that long still loses nothing.
inline constexpr std::uint32_t OWED_TYPINGS_CAPACITY = 128;

// When the ring is full, the new make is not recorded and is counted here: the keys already owed are typed
// in order and stay a true prefix of what was pressed, instead of text with a hole in its middle. Such a key
// is not typed at all (it still becomes the pending action, which only says what a held key repeats, and a
// key without its first typing gets no repeat run).
extern std::uint32_t g_nOwedTypingsDropped;

// Records the first typing of the action just made pending. The caller holds g_csKeyState.
void OweFirstTyping(const KeyAction& action);
// Takes the oldest owed typing; false when none is owed. The caller holds g_csKeyState.
bool TakeOwedTyping(KeyAction* action);
// How many first typings are owed. The caller holds g_csKeyState.
std::uint32_t OwedTypingCount();
// Forgets every owed typing: a new run of the reader starts with nothing owed from an earlier one.
void ForgetOwedTypings();
