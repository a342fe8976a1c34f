#include "driver/handover_watch.h"

#include "driver/driver_window.h"
#include "driver/settings_store.h"
#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "keypath/reader_thread.h"
#include "portsetup/com_port.h"
#include "portsetup/joystick.h"
#include "portsetup/registry_keys.h"

plat::Handle g_hWatchThread = 0;
std::atomic<plat::Handle> g_hWatchWake{0};

namespace {

// Who reads the keyboard, as the watcher sees it.
enum class Keyboard {
  Reading,   // the driver: port open, output and reader threads running
  Released,  // not the driver: a settings program has it, or the user switched it off
  Lost,      // nobody: the port failed under the reader and has not come back yet
};

void WriteFlag(plat::RegKey key, std::uint8_t value) {
  plat::RegWriteValue(key, REGVAL_HANDOVER, plat::REG_TYPE_BINARY, &value, 1);
}

// A missing or unreadable flag counts as lowered.
bool FlagRaised(plat::RegKey key) {
  std::uint8_t flag = 0;
  return plat::RegReadByte(key, REGVAL_HANDOVER, &flag) && flag != 0;
}

// The workers are ended under the key-state lock, so that neither can be stopped inside its locked section
// and leave the lock taken. The output thread types outside the lock, so the keys it may leave down between
// a press and its release are lifted before anyone else gets the keyboard (by TakeKeyboard, should the
// thread still run after the end's wait), and the key it was repeating is forgotten, so that it does not go
// on when the keyboard is read again. The port is closed before the reader is ended: that also ends a wait
// on it, and the -1 ends either loop at its next check should a worker still run.
void ReleaseKeyboard() {
  plat::EnterLock(&g_csKeyState);
  EndOutputThread(1);
  g_nPendingChar = 0;
  g_bVkMode = 0;
  g_nPendingVk = 0;
  g_nPendingVk2 = 0;
  CloseComPort(g_hComPort);
  g_hComPort = plat::kInvalidHandle;
  WakeOutputThread();  // should the output thread still run, it sees the closed port at once
  plat::TerminateThread(g_hReaderThread, 2);
  plat::LeaveLock(&g_csKeyState);
}

// The life object of the settings program, opened once it exists and kept open: a program started later
// takes the same object.
plat::Handle g_hSettingsLife = 0;

bool SettingsAliveWatched() {
  if (g_hSettingsLife == 0) {
    g_hSettingsLife = plat::OpenLifeObject(LIFE_SETTINGS_PROGRAM);
  }
  return g_hSettingsLife != 0 && plat::LifeObjectHeld(g_hSettingsLife);
}

// Waits for the next change, or the time-out; without a wake-up event it can only look again later.
void WaitForChange(plat::Handle life, std::uint32_t timeoutMs) {
  const plat::Handle wake = g_hWatchWake;
  if (wake == 0) {
    plat::Sleep(timeoutMs < WATCH_FALLBACK_POLL_MS ? timeoutMs : WATCH_FALLBACK_POLL_MS);
    return;
  }
  plat::WaitWatch(wake, life, timeoutMs);
}

}  // namespace

bool SettingsProgramAlive() {
  const plat::Handle life = plat::OpenLifeObject(LIFE_SETTINGS_PROGRAM);
  const bool alive = life != 0 && plat::LifeObjectHeld(life);
  if (life != 0) {
    plat::CloseHandle(life);
  }
  return alive;
}

bool TakeKeyboard() {
  // Workers of the last run that had not ended when it was released may run still: none is started beside
  // them, or two readers would share the port and two output threads type every key twice. The next try
  // comes at the lost port's pace.
  plat::EnterLock(&g_csKeyState);
  const bool lastRunEnded =
      EndOutputThread(1) && (g_hReaderThread == 0 || plat::TerminateThread(g_hReaderThread, 2));
  plat::LeaveLock(&g_csKeyState);
  if (!lastRunEnded) {
    return false;
  }
  g_bPortFailed = 0;
  if (OpenComPortQuietly(u"COM1:") != nullptr) {
    return false;
  }
  // The keyboard may have lost its power with the line, or been read by another program meanwhile: the
  // pulse resets it as at a reconfigure.
  if (!ApplyRtsPulse()) {
    CloseComPort(g_hComPort);
    g_hComPort = plat::kInvalidHandle;
    return false;
  }
  LockJoystick(0);
  // Under the lock, so that the shutdown, which ends the workers under it, ends these ones and never a
  // handle that is about to be replaced. The handles of an earlier run are of ended threads.
  plat::EnterLock(&g_csKeyState);
  if (g_hOutputThread != 0) {
    plat::CloseHandle(g_hOutputThread);
  }
  if (g_hReaderThread != 0) {
    plat::CloseHandle(g_hReaderThread);
  }
  g_hOutputThread = plat::CreateThread(OutputThread);
  g_hReaderThread = plat::CreateThread(ReaderThread);
  plat::LeaveLock(&g_csKeyState);
  return true;
}

std::uint32_t HandoverWatchThread() {
  g_hSettingsLife = 0;
  plat::RegKey key = 0;
  // First start on this device: the key is made here and watched like an existing one, or the settings
  // program started next would raise the flag in vain and find the port taken.
  if (!plat::RegOpenKey(plat::RegRoot::CurrentUser, REGKEY_HANDOVER, &key) &&
      !plat::RegCreateKey(plat::RegRoot::CurrentUser, REGKEY_HANDOVER, &key)) {
    return 1;
  }
  // Started without the port: a settings program was starting up, and its raised flag stays.
  Keyboard keyboard = g_hComPort != plat::kInvalidHandle ? Keyboard::Reading : Keyboard::Released;
  if (keyboard == Keyboard::Reading) {
    WriteFlag(key, 0);
  }

  std::uint32_t lostSince = 0;
  bool lostTold = false;
  for (;;) {
    const Keyboard before = keyboard;
    // Armed before the flag is read: a change after the read wakes the wait below.
    if (g_hWatchWake != 0) {
      plat::ArmRegKeyChange(key, g_hWatchWake);
    }
    bool raised = FlagRaised(key);
    bool alive = SettingsAliveWatched();

    // Left raised by a settings program that has ended (killed): lowered, as at a start, so that the next
    // program's raise is a change that wakes this wait (a value written again unchanged may wake nobody).
    // Should a settings program have taken its life object meanwhile, its raise is put back.
    if (raised && !alive) {
      WriteFlag(key, 0);
      alive = SettingsAliveWatched();
      if (alive) {
        WriteFlag(key, 1);
      } else {
        raised = false;
      }
    }

    if (keyboard == Keyboard::Reading) {
      if (g_bPortFailed != 0) {
        ReleaseKeyboard();
        keyboard = Keyboard::Lost;
      } else if (raised) {
        ReleaseKeyboard();
        keyboard = Keyboard::Released;
      }
    } else if (!(raised && alive)) {
      // Nobody else has the keyboard. The settings may have changed while the settings program ran; read
      // them afresh, which also says whether the user left the port free on purpose.
      if (LoadSettings()) {
        keyboard = TakeKeyboard() ? Keyboard::Reading : Keyboard::Lost;
      } else {
        keyboard = Keyboard::Released;
      }
    } else {
      keyboard = Keyboard::Released;  // a settings program has it, also while the port was gone
    }

    // A port that stays gone for a minute is told once, on the window's thread so that a box that nobody
    // dismisses never holds up the tries; when it returns the keyboard types whether the box is up or not.
    if (keyboard == Keyboard::Lost) {
      if (before != Keyboard::Lost) {
        lostSince = plat::GetTickCount();
        lostTold = false;
      } else if (!lostTold && plat::GetTickCount() - lostSince >= WATCH_LOST_PORT_TELL_MS) {
        lostTold = plat::PostMessage(g_hDriverWindow, WM_PORT_STILL_GONE, 0, 0);
      }
    }

    // The settings program's end is watched only while it has the keyboard; a lost port is tried again
    // at a slow pace, never spinning.
    const plat::Handle life = keyboard == Keyboard::Released && alive ? g_hSettingsLife : 0;
    WaitForChange(life, keyboard == Keyboard::Lost ? WATCH_LOST_PORT_RETRY_MS : plat::kWaitForever);
  }
}
