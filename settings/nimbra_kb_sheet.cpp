#include "settings/nimbra_kb_sheet.h"

#include <new>

#include "keypath/key_state.h"
#include "keypath/output_thread.h"
#include "platform/framework/win_app.h"
#include "portsetup/com_port.h"
#include "portsetup/desktop_hold_reasons.h"
#include "portsetup/joystick.h"
#include "settings/embedded_reader.h"
#include "settings/nimbra_kb_app.h"
#include "settings/resource_ids.h"
#include "settings/second_instance.h"

IMPLEMENT_DYNAMIC(CNimbraKBSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CNimbraKBSheet, CPropertySheet)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_WTSSESSION_CHANGE()
ON_WM_POWERBROADCAST()
END_MESSAGE_MAP()

namespace {

// An empty strip of flat buttons along the top of the sheet.
constexpr std::uint32_t kCommandBarControlStyle = 0x800;
constexpr std::uint32_t kCommandBarWindowStyle = 0x50002000;

void ShowMainWindow(int showCommand) {
  if (CWnd* main = GetMainWnd()) {
    main->ShowWindow(showCommand);
  }
}

}  // namespace

CNimbraKBSheet::CNimbraKBSheet(std::uint32_t captionId, CWnd* parent, std::uint32_t selectPage)
    : CPropertySheet(captionId, parent, selectPage) {
  AddPage(&m_pageConfig);
  AddPage(&m_pageAbout);
}

CNimbraKBSheet::~CNimbraKBSheet() {
  delete m_pCommandBar;
}

void CNimbraKBSheet::CreateCommandBar() {
  m_pCommandBar = new (std::nothrow) CCommandBar;
  if (m_pCommandBar != nullptr) {
    m_pCommandBar->CreateEx(this, kCommandBarControlStyle, kCommandBarWindowStyle, plat::COMMANDBAR_ID);
  }
}

bool CNimbraKBSheet::OnInitDialog() {
  const bool result = CPropertySheet::OnInitDialog();
  CreateCommandBar();
  // Watched before the session's place is looked at, so that a change after the look arrives as a message. A
  // program started away from the console leaves the port to the session that has it, one started at a
  // locked screen leaves it until the unlock; the page's start comes a second later and finds the hold.
  plat::WatchDesktopEvents(m_hWnd);
  m_pageConfig.ApplyDesktopHold({DesktopHoldsAtStart(), true});
  return result;
}

plat::LResult CNimbraKBSheet::WindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (message == plat::MSG_DESTROY) {
    // The key path stops: nothing more is read, what was pressed before is typed or dropped; a worker still
    // running after the end's wait is ended again at the program's end, which lifts its keys then.
    StopEmbeddedReader();
    HandKeyboardBack();
    plat::PostQuitMessage(0);
  } else if (message == WM_SHOW_SETTINGS) {
    // Started again by the user: a hidden sheet comes back as when the program comes to the foreground. The
    // request may come after the new start has ended (it found this program busy), so the sheet comes to the
    // front itself; the new start has handed on its right to do so.
    if (m_nReappearTimer != 0) {
      Reappear();
    }
    plat::BringWindowToFront(m_hWnd);
    return 1;
  } else if (message == WM_RECONFIGURE) {
    LockJoystick(0);
    if (!PulseRts(m_hWnd)) {
      return 0;
    }
  }
  return CPropertySheet::WindowProc(message, wParam, lParam);
}

bool CNimbraKBSheet::OnCommand(plat::WParam wParam, plat::LParam lParam) {
  if (LowWord(wParam) == plat::ID_OK && m_pageConfig.ServesKeyboard()) {
    // The embedded reader runs, or waits for its port to return: keep typing for the user in the background
    // instead of ending.
    delete m_pCommandBar;
    m_pCommandBar = nullptr;
    if (const plat::Window active = plat::GetActiveWindow(); active != plat::kNoWindow) {
      plat::ShowWindow(active, plat::SHOW_HIDE);
    }
    ShowWindow(plat::SHOW_HIDE);
    ShowMainWindow(plat::SHOW_HIDE);
    m_nReappearTimer = SetTimer(kReappearTimer, kReappearPeriodMs);
    return true;
  }
  if (CWnd* main = GetMainWnd()) {
    main->PostMessage(plat::MSG_CLOSE);
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

void CNimbraKBSheet::OnTimer(std::uintptr_t id) {
  if (id == kReappearTimer && !m_pageConfig.ServesKeyboard()) {
    // Hidden to serve the keyboard, and serving it no more (its port came back refusing its set-up, which
    // the user has been shown): the OK that hid it ends it now, so that the driver takes the keyboard.
    KillTimer(kReappearTimer);
    m_nReappearTimer = 0;
    PostMessage(plat::MSG_COMMAND, plat::ID_OK);
  } else if (id == kReappearTimer) {
    plat::Char title[CString::kCapacity] = {};
    if (const plat::Window foreground = plat::GetForegroundWindow(); foreground != plat::kNoWindow) {
      plat::GetWindowText(foreground, title, CString::kCapacity);
    }
    CString productName;
    productName.LoadString(IDS_PRODUCT_NAME);
    if (!productName.IsEmpty() && productName == title) {
      Reappear();
    }
  }
  CPropertySheet::OnTimer(id);
}

void CNimbraKBSheet::Reappear() {
  // Timer messages already queued come after this one: the sheet has one command bar however many.
  if (m_pCommandBar == nullptr) {
    CreateCommandBar();
  }
  ShowWindow(plat::SHOW_SHOW);
  ShowMainWindow(plat::SHOW_SHOW);
  KillTimer(kReappearTimer);
  m_nReappearTimer = 0;
}

void CNimbraKBSheet::OnClose() {
  CPropertySheet::OnClose();
}

void CNimbraKBSheet::OnSessionChange(plat::WParam code) {
  m_pageConfig.ApplyDesktopHold(SessionHoldChange(code));
}

plat::LResult CNimbraKBSheet::OnPowerBroadcast(plat::WParam event) {
  m_pageConfig.ApplyDesktopHold(PowerHoldChange(event));
  return 1;
}

void CNimbraKBSheet::OnDestroy() {
  plat::StopWatchingDesktopEvents(m_hWnd);
  CPropertySheet::OnDestroy();
  if (m_nReappearTimer != 0) {
    KillTimer(m_nReappearTimer);
    m_nReappearTimer = 0;
  }
}
