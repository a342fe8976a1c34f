#include "driver/driver_main.h"

#include "driver/desktop_hold.h"
#include "driver/driver_window.h"
#include "driver/handover_watch.h"
#include "driver/keyboard_state_icon.h"
#include "driver/resource_ids.h"
#include "driver/settings_store.h"
#include "keypath/key_state.h"
#include "keypath/output_thread.h"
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

  if (!LoadSettings()) {
    return 0;  // the keyboard is disabled
  }
  if (!CreateDriverWindow(instance)) {
    return 0;  // another instance runs, or no window
  }
  plat::Handle accelerators = plat::LoadAcceleratorTable(instance, IDA_TOLVEK);
  g_hWatchWake = plat::CreateWatchEvent();
  g_hPortFailedWake = g_hWatchWake.load();

  // A settings program starting up has raised the flag or is about to, and will open the port: this start
  // leaves both to it, and its watcher takes the keyboard when that program lets go. A start in a session
  // away from the console leaves the port to the session that has the console.
  if (SettingsProgramAlive()) {
    ReportKeyboardState(KeyboardState::HandedToSettings);
  } else if (g_nDesktopHolds.load() != 0) {
    ReportKeyboardState(KeyboardState::Away);
  } else {
    if (!OpenComPort(u"COM1:")) {
      return 0;  // a box, if any, was shown with the port already closed again
    }
    LockJoystick(0);
    // The watcher ends the other two through their handles: both are set before it starts, whatever the
    // scheduler does with the threads meanwhile.
    g_hOutputThread = plat::CreateThread(OutputThread);
    g_hReaderThread = plat::CreateThread(ReaderThread);
    ReportKeyboardState(KeyboardState::Reading);
  }
  g_hWatchThread = plat::CreateThread(HandoverWatchThread);
  ShowKeyboardStateIcon();

  RunMessageLoop(accelerators);
  return 0;
}
