/*
 * Keeps one shared keyboard state and turns it into the tip and balloons of a notification icon.
 * Reports go through an atomic and a posted message that carries no state, so the window's thread
 * reads the newest value when it handles one. Tip updates, balloons and removal do nothing until
 * ShowKeyboardStateIcon has added the icon.
 */
#include "driver/keyboard_state_icon.h"

#include "driver/driver_window.h"
#include "driver/resource_ids.h"

std::atomic<KeyboardState> g_eKeyboardState{KeyboardState::Reading};
bool g_bIconShown = false;

// Resets the variables only: an icon still on display stays there, and RemoveKeyboardStateIcon
// would then skip it.
void ResetKeyboardStateIconState() {
  g_eKeyboardState = KeyboardState::Reading;
  g_bIconShown = false;
}

namespace {

constexpr int kTipChars = 128;
constexpr int kPortChars = 16;
constexpr const plat::Char* kTipStart = u"Nimbra keyboard: ";
constexpr const plat::Char* kBalloonTitle = u"Nimbra keyboard";

// Appends `text` at `used`, always leaving the buffer terminated; the new length.
int Append(plat::Char* buffer, int chars, int used, const plat::Char* text) {
  // The + 1 keeps room for the terminator: with 16 chars at most 15 are copied and the rest is
  // cut. `used` must be below `chars` on entry.
  while (*text != 0 && used + 1 < chars) {
    buffer[used++] = *text++;
  }
  buffer[used] = 0;
  return used;
}

// The words after "Nimbra keyboard: "; a state with the port says it after these words.
const plat::Char* StateWords(KeyboardState state, bool* withPort) {
  *withPort = false;
  switch (state) {
    case KeyboardState::Reading:
      *withPort = true;
      return u"reading ";
    case KeyboardState::HandedToSettings:
      return u"handed to the settings program";
    case KeyboardState::WaitingForPort:
      *withPort = true;
      return u"waiting for ";
    case KeyboardState::SwitchedOff:
      return u"switched off in the settings";
    case KeyboardState::Paused:
      return u"paused";
    case KeyboardState::ScreenLocked:
      return u"screen locked";
    case KeyboardState::Asleep:
      return u"stopped for sleep";
    case KeyboardState::Away:
      return u"left to the user at the console";
  }
  // Reached only by a value outside the enumerators; Append still gets a string it can read.
  return u"";
}

void PortUserName(plat::Char* port, int chars) {
  if (plat::GetSerialPortUserName(u"COM1:", port, chars) == 0) {
    Append(port, chars, 0, u"the port");
  }
}

void PostToWindow(std::uint32_t message) {
  if (const plat::Window window = g_hDriverWindow; window != plat::kNoWindow) {
    plat::PostMessage(window, message, 0, 0);
  }
}

}  // namespace

void FormatKeyboardStateTip(KeyboardState state, plat::Char* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) {
    return;
  }
  bool withPort = false;
  const plat::Char* words = StateWords(state, &withPort);
  int used = Append(buffer, chars, 0, kTipStart);
  used = Append(buffer, chars, used, words);
  // For Reading on COM3, 17 characters of start and 8 of words put the port at index 25.
  if (withPort) {
    plat::Char port[kPortChars];
    PortUserName(port, kPortChars);
    Append(buffer, chars, used, port);
  }
}

void ReportKeyboardState(KeyboardState state) {
  // The exchange stores and compares in one step, before the post, so the handler finds this state
  // or a newer one. Reporting Paused twice in a row posts once.
  if (g_eKeyboardState.exchange(state) != state) {
    PostToWindow(WM_KEYBOARD_STATE);
  }
}

KeyboardState ReportedKeyboardState() {
  return g_eKeyboardState.load();
}

void TellWaitingForPortMinute() {
  PostToWindow(WM_TELL_PORT_MINUTE);
}

void ShowKeyboardStateIcon() {
  if (g_bIconShown || g_hDriverWindow == plat::kNoWindow || !plat::HasNotificationArea()) {
    return;
  }
  plat::Char tip[kTipChars];
  FormatKeyboardStateTip(g_eKeyboardState.load(), tip, kTipChars);
  // A failed add leaves the flag false, so a later call tries again.
  g_bIconShown = plat::AddNotifyIcon(g_hDriverWindow, KEYBOARD_ICON_ID,
                                     plat::LoadIconResource(g_hInst, IDI_TOLVEK), tip);
}

void OnKeyboardStateReported() {
  if (!g_bIconShown) {
    return;
  }
  plat::Char tip[kTipChars];
  FormatKeyboardStateTip(g_eKeyboardState.load(), tip, kTipChars);
  plat::SetNotifyIconTip(g_hDriverWindow, KEYBOARD_ICON_ID, tip);
}

bool ShowIconBalloon(const plat::Char* text) {
  return g_bIconShown && plat::ShowNotifyIconBalloon(g_hDriverWindow, KEYBOARD_ICON_ID, kBalloonTitle, text);
}

void OnPortMinuteTold() {
  plat::Char port[kPortChars];
  PortUserName(port, kPortChars);
  plat::Char text[kTipChars];
  int used = Append(text, kTipChars, 0, port);
  Append(text, kTipChars, used,
         u" has been gone for a minute. The keyboard types again as soon as it is back.");
  ShowIconBalloon(text);
}

void RemoveKeyboardStateIcon() {
  if (g_bIconShown) {
    plat::RemoveNotifyIcon(g_hDriverWindow, KEYBOARD_ICON_ID);
    g_bIconShown = false;
  }
}

void OnTaskbarCreated() {
  // Cleared first, because ShowKeyboardStateIcon returns at once while the flag is set.
  g_bIconShown = false;
  ShowKeyboardStateIcon();
}
