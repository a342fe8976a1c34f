#include "driver/driver_main.h"

#include "driver/desktop_hold.h"
#include "driver/driver_window.h"
#include "driver/handover_watch.h"
#include "driver/keyboard_state_icon.h"
#include "driver/resource_ids.h"
#include "driver/settings_store.h"
#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "keypath/reader_thread.h"
#include "portsetup/com_port.h"
#include "portsetup/joystick.h"

namespace {

// Keyboard messages reach the accelerators only while the hidden window has the focus. A failing get (below
// 0 on the real system) ends the loop like the quit message instead of spinning on a stale message.
void RunMessageLoop(plat::Handle accelerators) {
  plat::Message message{};
  while (plat::GetMessage(&message) > 0) {
    if (!plat::TranslateAccelerator(message.window, accelerators, &message)) {
      plat::TranslateMessage(&message);
      plat::DispatchMessage(&message);
    }
  }
}

}  // namespace

int ProgramMain(plat::Instance instance) {
  InitKeyState();
  InitHandoverWatch();

  if (!LoadSettings()) {
    return 0;  // the keyboard is disabled
  }
  if (!CreateDriverWindow(instance)) {
    return 0;  // another instance runs, or no window
  }
  plat::Handle accelerators = plat::LoadAcceleratorTable(instance, IDA_TOLVEK);
  g_hWatchWake = plat::CreateWatchEvent();
  g_hHandoverChange = plat::CreateWatchEvent();
  g_hPortFailedWake = g_hWatchWake.load();

  // A settings program starting up has raised the flag or is about to, and will open the port: this start
  // leaves both to it, and its watcher takes the keyboard when that program lets go. A start in a session
  // away from the console leaves the port to the session that has the console, and one at a locked screen
  // leaves it until the unlock. A port that is not there yet
  // (a USB adapter plugged in after the log-on), or that refuses its set-up, is waited for by the watcher, as
  // a lost one is: a box now would end the driver, and the keyboard plugged in a moment later with it.
  g_driverStart = DriverStart::LeftToSettings;
  if (g_nDesktopHolds.load() != 0) {
    g_driverStart = DriverStart::Held;
  } else if (!SettingsProgramAlive()) {
    const plat::Char* failure = OpenComPortQuietly(u"COM1:");
    if (PortOpenFailed(failure)) {
      g_driverStart = DriverStart::PortAbsent;
    } else if (failure != nullptr) {
      g_driverStart = DriverStart::PortRefused;  // the port was closed again
      g_sStartTrouble = failure;
    } else {
      LockJoystick(0);
      g_driverStart = DriverStart::PortOpen;
      if (!StartKeyPath()) {
        // Out of threads for a moment: the watcher tries again, as for a port that is not there yet.
        const plat::Handle port = g_hComPort.exchange(plat::kInvalidHandle);
        CloseComPort(port);
        g_driverStart = DriverStart::KeyPathFailed;
      }
    }
  }
  ReportStartState();
  g_hWatchThread = plat::CreateThread(HandoverWatchThread);
  if (g_hWatchThread == 0) {
    // Nobody would hand the keyboard over, take it back or wait for its port: a driver that holds the port
    // for good, or one that never reads it, is worse than none. The port is let go of before the box.
    StopKeyPath();
    ShowPortError(plat::kNoWindow, u"Unable to create the read thread");
    return 0;
  }
  ShowKeyboardStateIcon();

  RunMessageLoop(accelerators);
  return 0;
}
