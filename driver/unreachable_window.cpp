#include "driver/unreachable_window.h"

#include "driver/keyboard_state_icon.h"
#include "keypath/key_path.h"

std::uint32_t g_nOwnIntegrity = plat::INTEGRITY_UNKNOWN;

namespace {

// The windows told of, newest last; the oldest is forgotten when it is full. A window told of once is not
// told again while it is remembered, however often it comes to the front.
constexpr int kToldWindows = 32;
plat::Window g_aToldWindows[kToldWindows] = {};
int g_nNextTold = 0;

bool Told(plat::Window window) {
  for (const plat::Window told : g_aToldWindows) {
    if (told == window) {
      return true;
    }
  }
  return false;
}

void RememberTold(plat::Window window) {
  g_aToldWindows[g_nNextTold] = window;
  g_nNextTold = (g_nNextTold + 1) % kToldWindows;
}

constexpr int kNameChars = 64;
constexpr int kTextChars = 160;

int Append(plat::Char* buffer, int chars, int used, const plat::Char* text) {
  while (*text != 0 && used + 1 < chars) {
    buffer[used++] = *text++;
  }
  buffer[used] = 0;
  return used;
}

void TellUnreachable(plat::Window window) {
  plat::Char name[kNameChars];
  if (plat::GetWindowProgramName(window, name, kNameChars) == 0) {
    Append(name, kNameChars, 0, u"this program");
  }
  plat::Char text[kTextChars];
  int used = Append(text, kTextChars, 0, u"Keys cannot reach ");
  used = Append(text, kTextChars, used, name);
  Append(text, kTextChars, used, u" while it runs as administrator.");
  ShowIconBalloon(text);
}

// Whether keys of the driver reach a window of a program at that level.
bool KeysReach(std::uint32_t windowLevel, std::uint32_t ownLevel) {
  if (ownLevel == plat::INTEGRITY_UNKNOWN || ownLevel == plat::INTEGRITY_REFUSED ||
      windowLevel == plat::INTEGRITY_UNKNOWN) {
    return true;  // nothing to tell by: the keys are sent as ever
  }
  if (windowLevel == plat::INTEGRITY_REFUSED) {
    // A plain program may not look at the token of one run as administrator; one that runs so itself may.
    return ownLevel >= plat::INTEGRITY_HIGH;
  }
  return windowLevel <= ownLevel;
}

}  // namespace

void OnForegroundChanged(plat::Window window) {
  if (window == plat::kNoWindow) {
    return;
  }
  if (g_nOwnIntegrity == plat::INTEGRITY_UNKNOWN) {
    g_nOwnIntegrity = plat::GetIntegrityLevel(plat::kNoWindow);
  }
  if (KeysReach(plat::GetIntegrityLevel(window), g_nOwnIntegrity)) {
    return;
  }
  LiftKeysBeforeUnreachableWindow();
  if (!Told(window)) {
    RememberTold(window);
    TellUnreachable(window);
  }
}

void LiftKeysBeforeUnreachableWindow() {
  LiftKeysAndForgetRepeat();
}

void ResetUnreachableWindowState() {
  g_nOwnIntegrity = plat::INTEGRITY_UNKNOWN;
  for (plat::Window& told : g_aToldWindows) {
    told = plat::kNoWindow;
  }
  g_nNextTold = 0;
}
