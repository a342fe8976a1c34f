#include "settings/prop_pge_config.h"

#include "keypath/key_state.h"
#include "keypath/reader_thread.h"
#include "portsetup/com_port.h"
#include "portsetup/joystick.h"
#include "portsetup/registry_store.h"
#include "portsetup/window_names.h"
#include "settings/embedded_reader.h"
#include "settings/nimbra_kb_app.h"
#include "settings/resource_ids.h"

bool g_bKeyboardEnabled = false;

IMPLEMENT_DYNCREATE(CPropPgeConfig, CPropertyPage)

BEGIN_MESSAGE_MAP(CPropPgeConfig, CPropertyPage)
ON_BN_CLICKED(IDC_ENABLE_KEYBOARD, OnEnableKeyboard)
ON_BN_CLICKED(IDC_ENABLE_SOUND, OnEnableSound)
ON_EN_CHANGE(IDC_TEST_BOX, OnChangeTestBox)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

constexpr int kFastest = 100;  // ms, the trackbar's left end; RegREPReat stores the interval minus this
constexpr int kSlowest = 300;
constexpr int kPageSize = 20;
constexpr std::uint32_t kDefaultDelay = 250;
// Stored on disabling, so that the driver's next start repeats every 150 ms.
constexpr std::uint8_t kRepeatStoredOnDisable = 50;

bool DriverWindowExists() {
  return plat::FindWindow(DRIVER_WINDOW_CLASS, DRIVER_WINDOW_TITLE) != plat::kNoWindow;
}

}  // namespace

void ResetConfigPageState() {
  g_bKeyboardEnabled = false;
}

CPropPgeConfig::CPropPgeConfig() : CPropertyPage(IDD_SETTINGS) {}

void CPropPgeConfig::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_REPEAT_RATE, m_ctlRepeatRate);
}

bool CPropPgeConfig::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_nRepeatInterval = static_cast<int>(RepeatIntervalSetting());
  if (g_bStartEnabled) {
    // The keyboard starts a second later: by then the driver has let go.
    SetTimer(kStartTimer, kStartDelayMs);
  }
  g_nRepeatDelay = kDefaultDelay;
  g_nRepeatInterval = static_cast<std::uint32_t>(m_nRepeatInterval);

  m_ctlRepeatRate.SetRange(kFastest, kSlowest, true);
  m_ctlRepeatRate.SetPos(m_nRepeatInterval);
  m_ctlRepeatRate.SetPageSize(kPageSize);
  if (g_bStartEnabled) {
    CheckDlgButton(IDC_ENABLE_KEYBOARD, plat::CHECK_SET);
    if (g_bStartSound) {
      CheckDlgButton(IDC_ENABLE_SOUND, plat::CHECK_SET);
    }
  } else {
    EnableSettingControls(false);
  }
  ShowRepeatInterval();
  return true;
}

void CPropPgeConfig::EnableSettingControls(bool enable) const {
  plat::EnableWindow(GetDlgItem(IDC_REPEAT_RATE), enable);
  plat::EnableWindow(GetDlgItem(IDC_ENABLE_SOUND), enable);
}

void CPropPgeConfig::ShowRepeatInterval() const {
  CString text;
  text.Format(u"%d", m_nRepeatInterval);
  SetDlgItemText(IDC_REPEAT_LABEL, text);
}

void CPropPgeConfig::OnEnableKeyboard() {
  if (m_bEnabling) {
    // The box toggled itself: it shows again what is in progress, and the outcome decides what it shows.
    CheckDlgButton(IDC_ENABLE_KEYBOARD, plat::CHECK_SET);
    return;
  }
  if (IsDlgButtonChecked(IDC_ENABLE_KEYBOARD) == plat::CHECK_SET) {
    EnableKeyboard(true);
  } else {
    DisableKeyboard();
  }
}

// Only the user's click stores the keyboard as enabled; the start timer acts on what is stored already.
void CPropPgeConfig::EnableKeyboard(bool byClick) {
  if (ServesKeyboard()) {
    // Already running: the start timer found the box that the user had set again in the first second.
    // Opening the port a second time would fail and lose the running reader's port.
    return;
  }
  g_bKeyboardEnabled = true;
  plat::EnableHardwareKeyboard(1);
  if (byClick) {
    StoreSettings({{REGVAL_ENABLED, 1}});
  }
  m_bEnabling = true;
  m_bClickBoxAfterEnable = !byClick;
  m_nEnableStartedAt = plat::GetTickCount();
  // Nobody will let go of the port for us without a driver: then the first attempt is the last.
  AttemptOpen(!DriverWindowExists(), true);
}

void CPropPgeConfig::TryOpenAgain() {
  // Stopped while the attempt runs: a box that it shows runs timers in its own loop.
  KillTimer(kOpenRetryTimer);
  AttemptOpen(plat::GetTickCount() - m_nEnableStartedAt >= kOpenRetryForMs, false);
}

// One attempt to open the port. The last one tells the user when the port is still taken; an earlier one
// tries again on the retry timer.
void CPropPgeConfig::AttemptOpen(bool last, bool first) {
  // No reader of ours runs now: a failure noted of an earlier one is over.
  g_bPortFailed = 0;
  if (m_nDesktopHolds != 0) {
    // Started, or ticked, while the desktop holds the keyboard (a session away from the console, a locked
    // screen): enabled all the same, and the port is left alone until the hold ends.
    FinishEnable();
    WaitForPort();
    return;
  }
  if (last) {
    if (StartEmbeddedReader(u"COM1:")) {
      FinishEnable();
    } else {
      FailEnable();
    }
    return;
  }
  switch (TryStartEmbeddedReader(u"COM1:")) {
    case ReaderStart::Running:
      FinishEnable();
      return;
    case ReaderStart::Failed:
      FailEnable();
      return;
    case ReaderStart::PortTaken:
      if (first) {
        // A driver that started while this program was starting has lowered the flag and kept the port,
        // or its watcher has not got round to letting go yet: ask again and give it time.
        RaiseHandoverFlag();
      }
      SetTimer(kOpenRetryTimer, kOpenRetryPeriodMs);
      return;
  }
}

void CPropPgeConfig::FinishEnable() {
  m_bEnabling = false;
  LockJoystick(0);
  m_nPollTimer = SetTimer(kPollTimer, kPollPeriodMs);
  EnableSettingControls(true);
  if (m_bClickBoxAfterEnable) {
    ApplyClickBox(false);
  }
}

// The user has been told why. A port that could not be had is no choice of the user's: the stored setting
// stays, and the driver serves the keyboard again at once (once its port is there), not only after this
// program; a tick asks it again to let go.
void CPropPgeConfig::FailEnable() {
  m_bEnabling = false;
  if (g_hComPort != plat::kInvalidHandle) {
    // The keyboard runs after all: the page must show what runs.
    return;
  }
  ShowKeyboardOff();
  LowerHandoverFlag();
}

// The page shows the keyboard off after a failure that the user has been shown; nothing is stored.
void CPropPgeConfig::ShowKeyboardOff() {
  CheckDlgButton(IDC_ENABLE_KEYBOARD, plat::CHECK_CLEAR);
  CheckDlgButton(IDC_ENABLE_SOUND, plat::CHECK_CLEAR);
  EnableSettingControls(false);
  g_bKeyboardEnabled = false;
  // The click in memory follows the box just cleared, or a later start would click with the box clear; the
  // stored setting stays the user's.
  g_bSoundOn = 0;
}

bool CPropPgeConfig::ServesKeyboard() const {
  return g_hComPort != plat::kInvalidHandle || m_bWaitingForPort;
}

// The reader ended because its port failed (the device went away), or the desktop holds the keyboard: nothing
// is to be read, and the output thread would go on repeating a key held at that moment. The key path is
// stopped as at a disable, but the box stays ticked: the port is waited for and read again when it can be, as
// the driver does.
void CPropPgeConfig::WaitForPort() {
  StopEmbeddedReader();  // a worker still running is ended by the next start
  m_bWaitingForPort = true;
  m_bPortLostTold = false;
  m_nPortLostAt = plat::GetTickCount();
  if (m_nDesktopHolds == 0) {
    SetTimer(kPortRetryTimer, kPortRetryPeriodMs);
  }
}

void CPropPgeConfig::ApplyDesktopHold(DesktopHoldChange change) {
  const bool held = m_nDesktopHolds != 0;
  m_nDesktopHolds = WithHoldChange(m_nDesktopHolds, change);
  if (!held && m_nDesktopHolds != 0 && ServesKeyboard() && !m_bEnabling) {
    // An enable in progress looks at the hold before its next attempt to open the port.
    KillTimer(kPortRetryTimer);
    WaitForPort();
  } else if (held && m_nDesktopHolds == 0 && m_bWaitingForPort) {
    // The wait starts afresh: a hold of an hour is no port gone for an hour.
    m_bPortLostTold = false;
    m_nPortLostAt = plat::GetTickCount();
    TryLostPortAgain();
  }
}

void CPropPgeConfig::TryLostPortAgain() {
  // Stopped while the attempt runs: a box that it shows runs timers in its own loop.
  KillTimer(kPortRetryTimer);
  g_bPortFailed = 0;
  // A port that is back but refuses its set-up is waited for as a gone one: an adapter still starting up, or
  // (under some systems) a port name that stands for another device until the adapter is there. What stands
  // in the way is told with the minute's box.
  const plat::Char* refused = nullptr;
  if (TryStartEmbeddedReader(u"COM1:", &refused) == ReaderStart::Running) {
    m_bWaitingForPort = false;
    // The keyboard may have lost its power with the line: the pulse resets it, as the driver's take-back.
    ApplyRtsPulse();
    return;
  }
  SetTimer(kPortRetryTimer, kPortRetryPeriodMs);
  // A cable being put back is not told; a port gone for a minute is, once. The tries go on while the box is
  // up, and a port that returns meanwhile types at once.
  if (!m_bPortLostTold && plat::GetTickCount() - m_nPortLostAt >= kPortLostTellMs) {
    m_bPortLostTold = true;
    ShowPortError(plat::kNoWindow, refused != nullptr ? refused : u"Unable to open the port");
  }
}

void CPropPgeConfig::DisableKeyboard() {
  g_bKeyboardEnabled = false;
  if (m_bWaitingForPort) {
    KillTimer(kPortRetryTimer);
    m_bWaitingForPort = false;
  }
  LockJoystick(1);
  CheckDlgButton(IDC_ENABLE_SOUND, plat::CHECK_CLEAR);
  EnableSettingControls(false);
  StopEmbeddedReader();
  SetDlgItemText(IDC_TEST_BOX, u"");
  if (m_nPollTimer != 0) {
    KillTimer(m_nPollTimer);
  }
  g_bSoundOn = 0;
  // The user's click: stored also on a device where nothing was stored yet, or the driver would take the
  // keyboard back against it.
  StoreSettings({{REGVAL_ENABLED, 0}, {REGVAL_REPEAT, kRepeatStoredOnDisable}});
}

void CPropPgeConfig::OnEnableSound() {
  ApplyClickBox(true);
}

// The user's click on the click box is stored whatever was stored before. The start's own look at the box
// (the keyboard started by the start timer) writes back only where settings are stored already.
void CPropPgeConfig::ApplyClickBox(bool byClick) {
  const std::uint8_t setting = IsDlgButtonChecked(IDC_ENABLE_SOUND) == plat::CHECK_SET ? 1 : 0;
  if (byClick) {
    StoreSettings({{REGVAL_SOUND, setting}});
  } else {
    RewriteStoredSettings({{REGVAL_SOUND, setting}});
  }
  g_bSoundOn = setting;
}

void CPropPgeConfig::OnChangeTestBox() {
  // The test box only receives what the user types.
}

void CPropPgeConfig::OnTimer(std::uintptr_t id) {
  if (id == kStartTimer) {
    // Stopped before the handlers run: a failing start shows a box, whose message loop would run this timer
    // again and stack a box for every second the user takes.
    KillTimer(kStartTimer);
    // A box that the user cleared meanwhile has been handled by that click. The click box's state is taken
    // only once the keyboard runs: when the port cannot be had, the click box is cleared by the page, not by
    // the user, and the stored click setting is to stay as it was.
    if (IsDlgButtonChecked(IDC_ENABLE_KEYBOARD) == plat::CHECK_SET && !m_bEnabling) {
      if (ServesKeyboard()) {
        // The user's clicks have started it already; the click box goes with it now.
        ApplyClickBox(false);
      } else {
        EnableKeyboard(false);
      }
    }
  } else if (id == kOpenRetryTimer) {
    TryOpenAgain();
  } else if (id == kPortRetryTimer) {
    if (m_bWaitingForPort && m_nDesktopHolds == 0) {
      TryLostPortAgain();
    }
  } else if (id == kPollTimer) {
    if (g_bPortFailed != 0 && !m_bWaitingForPort) {
      WaitForPort();
    }
    const int position = m_ctlRepeatRate.GetPos();
    if (position != m_nRepeatInterval) {
      m_nRepeatInterval = position;
      g_nRepeatInterval = static_cast<std::uint32_t>(position);
      ShowRepeatInterval();
      StoreSettings({{REGVAL_REPEAT, static_cast<std::uint8_t>(position - kFastest)}});
    }
  }
  CPropertyPage::OnTimer(id);
}

void CPropPgeConfig::OnClose() {
  CPropertyPage::OnClose();
}
