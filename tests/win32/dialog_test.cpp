// Modal dialogs from resources and their controls, the shell's dialog initialisation (full screen, the
// Done button acting as OK) and the modal message box.
#include "platform/win32/win32_system.h"

#include "platform/platform.h"

#include <cwchar>

#include "tests/win32/check.h"
#include "tests/win32/test_resource_ids.h"
#include "tests/win32/tests.h"

namespace {

// Filled in by TestDialogProc while the dialog runs and read once DialogBox has returned; reset
// before each run.
struct DialogSeen {
  RECT initRect{};
  int commands = 0;
};
DialogSeen g_dialog;

// Called while the dialog is being initialised, when its controls exist but the user has not yet
// had a turn.
void ExerciseControls(plat::Window dialog) {
  CHECK(plat::CheckDlgButton(dialog, IDC_TEST_CHECK, plat::CHECK_SET));
  CHECK_EQ(plat::IsDlgButtonChecked(dialog, IDC_TEST_CHECK), plat::CHECK_SET);
  CHECK(plat::CheckDlgButton(dialog, IDC_TEST_CHECK, plat::CHECK_CLEAR));
  CHECK_EQ(plat::IsDlgButtonChecked(dialog, IDC_TEST_CHECK), plat::CHECK_CLEAR);

  CHECK(plat::SetDlgItemText(dialog, IDC_TEST_EDIT, u"Stra\u00dfe"));
  plat::Char text[16];
  CHECK_EQ(plat::GetDlgItemText(dialog, IDC_TEST_EDIT, text, 16), 6);
  CHECK(std::wcscmp(reinterpret_cast<wchar_t*>(text), L"Stra\u00dfe") == 0);
  // Room for 4 characters includes the terminating zero, so the six letters are cut to three.
  CHECK_EQ(plat::GetDlgItemText(dialog, IDC_TEST_EDIT, text, 4), 3);

  // The settings page's repeat slider: a range, a position, a page size; a position outside is clamped.
  const plat::Window trackbar = plat::GetDlgItem(dialog, IDC_TEST_TRACKBAR);
  CHECK(trackbar != plat::kNoWindow);
  CHECK(plat::TrackbarSetRange(trackbar, true, 1, 10));
  CHECK(plat::TrackbarSetPageSize(trackbar, 1));
  CHECK(plat::TrackbarSetPos(trackbar, true, 4));
  CHECK_EQ(plat::TrackbarGetPos(trackbar), 4);
  CHECK(plat::TrackbarSetPos(trackbar, true, 50));
  CHECK_EQ(plat::TrackbarGetPos(trackbar), 10);
  CHECK(!plat::TrackbarSetPos(plat::kNoWindow, true, 1));

  const plat::Window edit = plat::GetDlgItem(dialog, IDC_TEST_EDIT);
  plat::EnableWindow(edit, false);
  CHECK(!plat::IsWindowEnabled(edit));
  // Must be enabled again before the SetFocus below, since a disabled window cannot take the
  // focus.
  plat::EnableWindow(edit, true);
  CHECK(plat::IsWindowEnabled(edit));
  CHECK(plat::SetFocus(edit));
  CHECK(plat::GetDlgItem(dialog, 999) == plat::kNoWindow);
}

// Drives the dialog through its whole life: initialisation runs the control checks and starts a
// timer, the timer posts the close, and the close must come back as an OK command, which ends the
// dialog with 77.
std::intptr_t TestDialogProc(plat::Window dialog, std::uint32_t message, plat::WParam wParam, plat::LParam) {
  HWND window = reinterpret_cast<HWND>(dialog);
  switch (message) {
    case plat::MSG_INITDIALOG:
      CHECK(plat::ShellInitDialog(dialog, plat::SHELL_DIALOG_DONE_BUTTON | plat::SHELL_DIALOG_FULLSCREEN |
                                              plat::SHELL_DIALOG_SIP_DOWN));
      // Read after ShellInitDialog, which is what gives the dialog its full screen size.
      GetWindowRect(window, &g_dialog.initRect);
      ExerciseControls(dialog);
      // Puts the close off until the modal loop is delivering messages; the handler kills the
      // timer so that only one close is posted.
      plat::SetTimer(dialog, 1, 20);
      return 1;
    case plat::MSG_TIMER:
      plat::KillTimer(dialog, 1);
      // The user closes the dialog with the caption's button, which stands in for the Done button.
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 1;
    case plat::MSG_COMMAND:
      // The low word holds the control's id. Notifications from controls such as the edit arrive
      // as commands too, and must not be counted.
      if ((wParam & 0xFFFF) == plat::ID_OK) {
        ++g_dialog.commands;
        plat::EndDialog(dialog, 77);
      }
      if ((wParam & 0xFFFF) == plat::ID_CANCEL) {
        ++g_dialog.commands;
        // A different result from OK's, so that the caller can tell which command closed the
        // dialog.
        plat::EndDialog(dialog, 66);
      }
      return 1;
    default:
      return 0;
  }
}

void DialogFromResourceWithDoneButton() {
  g_dialog = DialogSeen{};
  const std::intptr_t result =
      plat::DialogBox(plat::GetModuleInstance(), IDD_TEST_DIALOG, plat::kNoWindow, TestDialogProc, 0);
  CHECK_EQ(result, 77);  // ended by the OK command, not by Cancel
  CHECK_EQ(g_dialog.commands, 1);
  // Full screen here means the work area, the screen without the taskbar; both rectangles are in
  // screen coordinates.
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  CHECK(EqualRect(&g_dialog.initRect, &area));
  // No dialog has the id 999, so creation fails and gives -1, which neither 77 nor 66 can be
  // mistaken for.
  CHECK_EQ(plat::DialogBox(plat::GetModuleInstance(), 999, plat::kNoWindow, TestDialogProc, 0), -1);
}

struct BoxSeen {
  volatile LONG dismissed = 0;
  wchar_t text[64] = {};
};
BoxSeen g_box;

// Plays the user: waits for the message box, reads its text and presses its OK button.
std::uint32_t DismissErrorBox() {
  // Looks up to 500 times, 10 ms apart, so it gives up after about 5 seconds and returns 1.
  for (int i = 0; i < 500; ++i) {
    // #32770 is the system's window class for dialogs, message boxes included; the title must
    // match the one ModalMessageBox passes.
    HWND box = FindWindowW(L"#32770", L"Error");
    if (box != nullptr) {
      plat::Sleep(50);
      EnumChildWindows(
          box,
          [](HWND child, LPARAM) -> BOOL {
            wchar_t className[16];
            GetClassNameW(child, className, 16);
            if (_wcsicmp(className, L"Static") == 0) {
              wchar_t text[64];
              GetWindowTextW(child, text, 64);
              // Empty statics are skipped, as an icon is a static without text and would wipe out
              // the message.
              if (text[0] != 0) wcscpy(g_box.text, text);
            }
            return TRUE;
          },
          0);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      g_box.dismissed = 1;
      return 0;
    }
    plat::Sleep(10);
  }
  return 1;
}

void ModalMessageBox() {
  g_box.dismissed = 0;
  // Started before the box opens, because MessageBox does not return until somebody has dismissed
  // it.
  const plat::Handle user = plat::CreateThread(DismissErrorBox);
  CHECK_EQ(plat::MessageBox(plat::kNoWindow, u"Unable to open the port", u"Error", plat::MSGBOX_OK),
           plat::ID_OK);
  CHECK(g_box.dismissed == 1);
  CHECK(std::wcscmp(g_box.text, L"Unable to open the port") == 0);
  // Lets the helper thread finish, for up to 2 seconds, before its handle is closed.
  WaitForSingleObject(reinterpret_cast<HANDLE>(user), 2000);
  plat::CloseHandle(user);
}

}  // namespace

void RunDialogTests() {
  check::Group("a dialog from resources: controls, full screen, Done gives OK",
               DialogFromResourceWithDoneButton);
  check::Group("the message box holds its caller until dismissed", ModalMessageBox);
}
