#include "driver/handover_watch.h"

#include "driver/desktop_hold.h"
#include "driver/driver_window.h"
#include "driver/keyboard_state_icon.h"
#include "driver/settings_store.h"
#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "keypath/reader_thread.h"
#include "portsetup/com_port.h"
#include "portsetup/joystick.h"
#include "portsetup/registry_keys.h"
#include "portsetup/registry_store.h"

plat::Handle g_hWatchThread = 0;
std::atomic<plat::Handle> g_hWatchWake{0};
std::atomic<plat::Handle> g_hHandoverChange{0};
plat::Lock g_csPortOwner;
DriverStart g_driverStart = DriverStart::PortOpen;
const plat::Char* g_sStartTrouble = nullptr;
std::atomic<const plat::Char*> g_sPortTrouble{nullptr};

namespace {

// Who reads the keyboard, as the watcher sees it.
enum class Keyboard {
  Reading,      // the driver: port open, key path running
  Released,     // a settings program has it
  SwitchedOff,  // the user's click switched the keyboard off: nobody reads it
  Lost,         // the driver should read it and cannot: the port is gone (or failed to be taken back)
  Held,         // the desktop holds it (a locked screen, a session away from the console, sleep, a pause)
};

// The workers of an earlier run could not be ended yet (one was kept from running): tried again later.
constexpr const plat::Char* kWorkersStillRunning = u"Unable to create the read thread";

// The key path stops: what was pressed before is typed or dropped, never after; every key is lifted, the
// repeating key forgotten, the decoder starts fresh, and the port is closed. A worker that could not be ended
// is ended by the next take-back, which starts nothing beside it.
void ReleaseKeyboard() {
  plat::EnterLock(&g_csPortOwner);
  StopKeyPath();
  plat::LeaveLock(&g_csPortOwner);
}

// Whether a settings program is alive, looked at without taking its life object and without keeping it
// open (the object lives only while a program has it open).
bool SettingsAliveWatched() {
  return plat::LifeObjectInUse(LIFE_SETTINGS_PROGRAM);
}

// Closes the port of a take-back that failed half-way; nothing of this run reads it.
void CloseFailedPort() {
  plat::EnterLock(&g_csKeyState);
  const plat::Handle port = g_hComPort.exchange(plat::kInvalidHandle);
  plat::LeaveLock(&g_csKeyState);
  CloseComPort(port);
}

// What the driver should do with the keyboard now: read it, leave it to a settings program, or leave it off
// as the user chose. The settings are read afresh when the driver is to read it: they may have changed while
// the settings program ran.
Keyboard Wanted(bool raised, bool alive, std::uint32_t holds) {
  if (holds != 0) {
    return Keyboard::Held;
  }
  if (raised && alive) {
    return Keyboard::Released;
  }
  return LoadSettings() ? Keyboard::Reading : Keyboard::SwitchedOff;
}

// What the icon says: the keyboard's state in the user's words, the desktop's reason first.
KeyboardState Shown(Keyboard keyboard, std::uint32_t holds) {
  switch (keyboard) {
    case Keyboard::Reading:
      return KeyboardState::Reading;
    case Keyboard::Released:
      return KeyboardState::HandedToSettings;
    case Keyboard::SwitchedOff:
      return KeyboardState::SwitchedOff;
    case Keyboard::Lost:
      return KeyboardState::WaitingForPort;
    case Keyboard::Held:
      break;
  }
  if ((holds & HOLD_PAUSED_BY_USER) != 0) {
    return KeyboardState::Paused;
  }
  if ((holds & HOLD_ASLEEP) != 0) {
    return KeyboardState::Asleep;
  }
  if ((holds & HOLD_CONSOLE_AWAY) != 0) {
    return KeyboardState::Away;
  }
  return KeyboardState::ScreenLocked;
}

// The keyboard as the driver's start left it.
Keyboard AtStart() {
  switch (g_driverStart) {
    case DriverStart::PortOpen:
      return Keyboard::Reading;
    case DriverStart::LeftToSettings:
      return Keyboard::Released;
    case DriverStart::Held:
      return Keyboard::Held;
    case DriverStart::PortAbsent:
    case DriverStart::PortRefused:
    case DriverStart::KeyPathFailed:
      break;
  }
  return Keyboard::Lost;
}

}  // namespace

void ReportStartState() {
  ReportKeyboardState(Shown(AtStart(), g_nDesktopHolds));
}

void ResetHandoverWatchState() {
  g_hWatchThread = 0;
  g_hWatchWake = 0;
  g_hHandoverChange = 0;
  g_driverStart = DriverStart::PortOpen;
  g_sStartTrouble = nullptr;
  g_sPortTrouble = nullptr;
}

void InitHandoverWatch() {
  plat::InitLock(&g_csPortOwner);
}

bool SettingsProgramAlive() {
  return SettingsAliveWatched();
}

const plat::Char* TakeKeyboard() {
  plat::EnterLock(&g_csPortOwner);
  // Workers of the last run that had not ended when it was released may run still: none is started beside
  // them, or two readers would share the port and two output threads type every key twice.
  const plat::Char* failure = KeyPathRunning() && !StopKeyPath() ? kWorkersStillRunning : nullptr;
  if (failure == nullptr) {
    failure = OpenComPortQuietly(u"COM1:");
  }
  if (failure == nullptr) {
    // The keyboard may have lost its power with the line, or been read by another program meanwhile: the
    // pulse resets it as at a reconfigure.
    if (!ApplyRtsPulse()) {
      failure = u"Unable to configure the serial port";
    } else {
      LockJoystick(0);
      if (!StartKeyPath()) {
        failure = kWorkersStillRunning;
      }
    }
    if (failure != nullptr) {
      CloseFailedPort();
    }
  }
  plat::LeaveLock(&g_csPortOwner);
  return failure;
}

std::uint32_t HandoverWatchThread() {
  plat::RegKey key = 0;
  // First start on this device: the key is made here and watched like an existing one, or the settings
  // program started next would raise the flag in vain and find the port taken.
  if (!OpenHandoverKey(&key)) {
    return 1;
  }
  Keyboard keyboard = AtStart();
  if (keyboard == Keyboard::Reading) {
    WriteHandoverFlag(key, false);
  }

  bool armed = false;
  std::uint32_t troubleSince = 0;  // when the keyboard was last had, while it cannot be had
  const plat::Char* trouble = nullptr;
  bool troubleTold = false;
  if (keyboard == Keyboard::Lost) {
    troubleSince = plat::GetTickCount();
    trouble = g_driverStart == DriverStart::KeyPathFailed ? kWorkersStillRunning
              : g_driverStart == DriverStart::PortRefused ? g_sStartTrouble
                                                          : kOpenFailed;
  }
  for (;;) {
    // One notification at a time, armed again only after it fired, before the flag is read: a change after
    // the read wakes the wait below. An arm that fails is tried again at the next look, which comes within
    // a second.
    if (!armed && g_hHandoverChange != 0) {
      armed = plat::ArmRegKeyChange(key, g_hHandoverChange);
    }
    bool raised = HandoverFlagRaised(key);
    bool alive = SettingsAliveWatched();

    // Left raised by a settings program that has ended (killed): lowered, as at a start, so that the next
    // program's raise is a change that wakes this wait (a value written again unchanged may wake nobody).
    // Should a settings program have taken its life object meanwhile, its raise is put back.
    if (raised && !alive) {
      WriteHandoverFlag(key, false);
      alive = SettingsAliveWatched();
      if (alive) {
        WriteHandoverFlag(key, true);
      } else {
        raised = false;
      }
    }

    // The desktop's reasons come first: a locked screen, a session away from the console, sleep or the user's
    // pause stop the keyboard at once (every key lifted, the port let go of, so that what is typed meanwhile
    // is never typed later), and it is read again when the last of them is gone.
    const std::uint32_t holds = g_nDesktopHolds;
    if (keyboard == Keyboard::Reading) {
      const Keyboard wanted = holds != 0        ? Keyboard::Held
                              : raised && alive ? Keyboard::Released
                                                : Keyboard::Reading;
      if (g_bPortFailed != 0 || wanted != Keyboard::Reading) {
        const bool portFailed = g_bPortFailed != 0;
        ReleaseKeyboard();
        keyboard = portFailed && wanted == Keyboard::Reading ? Keyboard::Lost : wanted;
        if (keyboard == Keyboard::Lost) {
          troubleSince = plat::GetTickCount();
          trouble = kOpenFailed;
          troubleTold = false;
        }
      }
    }
    if (keyboard != Keyboard::Reading) {
      const Keyboard wanted = Wanted(raised, alive, holds);
      if (wanted != Keyboard::Reading) {
        keyboard = wanted;
      } else if (const plat::Char* failure = TakeKeyboard(); failure == nullptr) {
        keyboard = Keyboard::Reading;
      } else {
        if (keyboard != Keyboard::Lost) {
          troubleSince = plat::GetTickCount();
          troubleTold = false;
        }
        keyboard = Keyboard::Lost;
        trouble = failure;
      }
    }

    // A keyboard that cannot be had for a minute is told once, with what stands in the way, on the window's
    // thread so that a box that nobody dismisses never holds up the tries; when it comes back the keyboard
    // types whether the box is up or not.
    // On the desktop a port that is not there (or another session's driver holds it) is told in a balloon at
    // the icon, not in a box.
    if (keyboard == Keyboard::Lost && !troubleTold &&
        plat::GetTickCount() - troubleSince >= WATCH_LOST_PORT_TELL_MS) {
      if (PortOpenFailed(trouble) && plat::HasNotificationArea()) {
        TellWaitingForPortMinute();
        troubleTold = true;
      } else {
        g_sPortTrouble = PortOpenFailed(trouble) ? u"Unable to open the port" : trouble;
        troubleTold = plat::PostMessage(g_hDriverWindow, WM_PORT_STILL_GONE, 0, 0);
      }
    }
    ReportKeyboardState(Shown(keyboard, holds));

    // The settings program's end is watched only while it has the keyboard, through a handle opened for this
    // wait alone; a lost port is tried again at a slow pace, never spinning; without a notification armed,
    // or without a handle to wait on, the flag and the program are looked at once a second.
    const plat::Handle life =
        keyboard == Keyboard::Released && alive ? plat::OpenLifeObject(LIFE_SETTINGS_PROGRAM) : 0;
    std::uint32_t timeoutMs = keyboard == Keyboard::Lost ? WATCH_LOST_PORT_RETRY_MS : plat::kWaitForever;
    if ((!armed || (keyboard == Keyboard::Released && alive && life == 0)) &&
        timeoutMs > WATCH_FALLBACK_POLL_MS) {
      timeoutMs = WATCH_FALLBACK_POLL_MS;
    }
    const plat::Handle wake = g_hWatchWake;
    if (wake == 0) {
      plat::Sleep(timeoutMs < WATCH_FALLBACK_POLL_MS ? timeoutMs : WATCH_FALLBACK_POLL_MS);
    } else if (plat::WaitWatch(wake, armed ? g_hHandoverChange.load() : 0, life, timeoutMs) ==
               plat::WATCH_CHANGED) {
      armed = false;
    }
    if (life != 0) {
      plat::CloseHandle(life);
    }
  }
}
