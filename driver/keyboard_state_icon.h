// The keyboard's state in words, in the tip of the driver's icon in the desktop's notification area: a
// serial keyboard has no light and no screen of its own. The watcher reports a change from its thread; the
// window's thread brings the tip up to date when it gets the message that the report posts. The handheld
// has no notification area and keeps its hidden window only.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

enum class KeyboardState {
  Reading,
  HandedToSettings,
  WaitingForPort,
  SwitchedOff,
  Paused,
  ScreenLocked,
  Asleep,
  Away
};

// The state reported last; at the start, Reading.
extern std::atomic<KeyboardState> g_eKeyboardState;
// Whether the notification area holds the icon now (the window's thread only).
extern bool g_bIconShown;

// Posted to the driver's window by ReportKeyboardState: the tip says the state stored last.
inline constexpr std::uint32_t WM_KEYBOARD_STATE = 0x8003;
// Posted to the driver's window by TellWaitingForPortMinute.
inline constexpr std::uint32_t WM_TELL_PORT_MINUTE = 0x8004;

// The icon's id among the window's icons.
inline constexpr std::uint32_t KEYBOARD_ICON_ID = 1;

// Returns this file's g_ variables to their values at process start.
void ResetKeyboardStateIconState();

// From any thread: stores the state and, when it changed, asks the window's thread to show it.
void ReportKeyboardState(KeyboardState state);
KeyboardState ReportedKeyboardState();

// From any thread: the port has been gone for a minute; a balloon at the icon says so.
void TellWaitingForPortMinute();

// The window's thread: shows the icon with the reported state (desktop only); shows it again after the
// shell restarted; brings the tip up to date; takes the icon away at the driver's end.
void ShowKeyboardStateIcon();
void OnKeyboardStateReported();
void OnTaskbarCreated();
void OnPortMinuteTold();
void RemoveKeyboardStateIcon();

// The window's thread: a balloon at the icon, when the icon is shown. False otherwise.
bool ShowIconBalloon(const plat::Char* text);

// The tip for a state, "Nimbra keyboard: reading COM3", with the port as the user knows it.
void FormatKeyboardStateTip(KeyboardState state, plat::Char* buffer, int chars);
