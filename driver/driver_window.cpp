#include "driver/driver_window.h"

#include "driver/desktop_hold.h"
#include "driver/handover_watch.h"
#include "driver/icon_menu.h"
#include "driver/keyboard_state_icon.h"
#include "driver/resource_ids.h"
#include "driver/unreachable_window.h"
#include "keypath/key_path.h"
#include "keypath/key_state.h"
#include "portsetup/com_port.h"
#include "portsetup/joystick.h"

plat::Instance g_hInst = 0;
plat::Window g_hDriverWindow = plat::kNoWindow;
bool g_bAboutShown = false;
std::uint32_t g_nTaskbarCreated = 0;

namespace {

constexpr int kNameChars = 100;
constexpr std::uint32_t kRedrawOnResize = 3;
constexpr std::uint32_t kShellDialogFlags =
    plat::SHELL_DIALOG_DONE_BUTTON | plat::SHELL_DIALOG_FULLSCREEN | plat::SHELL_DIALOG_SIP_DOWN;

std::uint32_t LowWord(plat::WParam wParam) {
  return static_cast<std::uint32_t>(wParam & 0xFFFF);
}

// Ends the watcher and then the key path. The watcher is ended while the window holds the port's owner lock,
// so it is never ended half-way through a release or a take-back; the key path's stop types or drops what is
// owed and lifts every key it left down. A stop whose worker still runs after the end's wait gets a second
// one, since the end of the process would leave its keys down for good.
void ShutDownDriver() {
  plat::EnterLock(&g_csPortOwner);
  plat::TerminateThread(g_hWatchThread, 2);
  if (!StopKeyPath()) {
    StopKeyPath();
  }
  plat::LeaveLock(&g_csPortOwner);
  plat::PostQuitMessage(0);
}

// Pulses RTS on the port the driver holds. While it holds none (the settings program has the keyboard, or the
// port is gone) the pulse fails and the user is told, as before the handover existed; one box at a time.
void ReconfigurePort() {
  if (g_nErrorBoxesShown > 0) {
    return;
  }
  plat::EnterLock(&g_csPortOwner);
  const bool pulsed = g_hComPort != plat::kInvalidHandle && ApplyRtsPulse();
  plat::LeaveLock(&g_csPortOwner);
  if (!pulsed) {
    ShowPortError(plat::kNoWindow, u"Unable to configure the serial port");
  }
}

}  // namespace

void ResetDriverWindowState() {
  g_hInst = 0;
  g_hDriverWindow = plat::kNoWindow;
  g_bAboutShown = false;
  g_nTaskbarCreated = 0;
}

bool CreateDriverWindow(plat::Instance instance) {
  g_hInst = instance;
  plat::Char className[kNameChars];
  plat::Char title[kNameChars];
  plat::LoadStringResource(instance, IDS_CLASS, className, kNameChars);
  plat::LoadStringResource(instance, IDS_TITLE, title, kNameChars);

  plat::Window running = plat::FindWindow(className, title);
  if (running != plat::kNoWindow) {
    plat::ShowWindow(running, plat::SHOW_HIDE);
    // A start (at wake-up) means the keyboard is wanted: a running driver that has let go of it takes it
    // back, unless a settings program has it or the user switched it off.
    plat::PostMessage(running, WM_TAKE_KEYBOARD_BACK, 0, 0);
    return false;
  }

  plat::WindowClass windowClass{};
  windowClass.style = kRedrawOnResize;
  windowClass.windowProc = DriverWndProc;
  windowClass.instance = instance;
  windowClass.icon = plat::LoadIconResource(instance, IDI_TOLVEK);
  windowClass.background = plat::GetStockObject(plat::STOCK_WHITE_BRUSH);
  windowClass.className = className;
  plat::RegisterWindowClass(&windowClass);

  plat::Window window =
      plat::CreateWindow(0, className, title, plat::STYLE_VISIBLE, plat::USE_DEFAULT, plat::USE_DEFAULT,
                         plat::USE_DEFAULT, plat::USE_DEFAULT, plat::kNoWindow, 0, instance, nullptr);
  if (window == plat::kNoWindow) {
    return false;
  }
  g_hDriverWindow = window;
  // Never shown: the window exists to be found by its class and title.
  plat::ShowWindow(window, plat::SHOW_HIDE);
  plat::UpdateWindow(window);
  // Locked screens, switches of user, sleep and the window in front reach the driver through this window.
  plat::WatchDesktopEvents(window);
  g_nTaskbarCreated = plat::TaskbarCreatedMessage();
  TakeSessionStateAtStart();
  return true;
}

plat::LResult DriverWndProc(plat::Window window, std::uint32_t message, plat::WParam wParam,
                            plat::LParam lParam) {
  switch (message) {
    case plat::MSG_CREATE:
      return 0;

    case plat::MSG_DESTROY:
      plat::StopWatchingDesktopEvents(window);
      RemoveKeyboardStateIcon();
      ShutDownDriver();
      return 0;

    case plat::MSG_COMMAND:
      switch (LowWord(wParam)) {
        case plat::ID_OK:
          // Default processing of the close request destroys the window, which brings the destroy message.
          plat::SendMessage(window, plat::MSG_ACTIVATE, 0, window);
          plat::SendMessage(window, plat::MSG_CLOSE, 0, 0);
          return 0;
        case IDM_ABOUT:
          // The dialog's own loop hands a further About command to this window: one dialog is enough.
          if (!g_bAboutShown) {
            g_bAboutShown = true;
            plat::DialogBox(g_hInst, IDD_ABOUT, window, AboutDlgProc, 0);
            g_bAboutShown = false;
          }
          return 0;
        default:
          break;
      }
      break;

    case WM_RECONFIGURE:
      LockJoystick(0);
      ReconfigurePort();
      return 0;

    case WM_PORT_STILL_GONE:
      // The keyboard could not be had for a minute; the watcher says why. One box of the program at a time.
      if (const plat::Char* text = g_sPortTrouble; g_nErrorBoxesShown == 0 && text != nullptr) {
        ShowPortError(plat::kNoWindow, text);
      }
      return 0;

    case WM_TAKE_KEYBOARD_BACK:
      if (const plat::Handle wake = g_hWatchWake; wake != 0) {
        plat::SetEvent(wake);
      }
      return 0;

    case plat::MSG_SESSION_CHANGE:
      OnSessionChange(wParam);
      return 0;

    case plat::MSG_POWER:
      OnPowerChange(wParam);
      return 1;

    case plat::MSG_FOREGROUND_CHANGED:
      OnForegroundChanged(static_cast<plat::Window>(wParam));
      return 0;

    case plat::MSG_NOTIFY_ICON:
      OnNotifyIconEvent(wParam, lParam);
      return 0;

    case WM_KEYBOARD_STATE:
      OnKeyboardStateReported();
      return 0;

    case WM_TELL_PORT_MINUTE:
      OnPortMinuteTold();
      return 0;

    default:
      if (message == g_nTaskbarCreated && message != 0) {
        OnTaskbarCreated();
        return 0;
      }
      break;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}

std::intptr_t AboutDlgProc(plat::Window dialog, std::uint32_t message, plat::WParam wParam, plat::LParam) {
  switch (message) {
    case plat::MSG_INITDIALOG:
      plat::ShellInitDialog(dialog, kShellDialogFlags);
      return 1;
    case plat::MSG_COMMAND:
      if (LowWord(wParam) == plat::ID_OK) {
        plat::EndDialog(dialog, 1);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
