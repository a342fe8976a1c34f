// CPropPgeConfig: the Settings page. It switches the keyboard and the key click on and off and sets the
// repeat interval; each choice is stored at once for the driver's next start and applied at once to the
// program's own embedded reader.
#pragma once

#include <cstdint>

#include "platform/framework/property_page.h"
#include "platform/framework/trackbar_ctrl.h"
#include "portsetup/desktop_hold_reasons.h"

// Whether the page has the keyboard enabled now; the click box and the trackbar are usable exactly then.
extern bool g_bKeyboardEnabled;

// Returns this file's g_ variables to their values at process start.
void ResetConfigPageState();

class CPropPgeConfig : public CPropertyPage {
  DECLARE_DYNCREATE(CPropPgeConfig)

 public:
  CPropPgeConfig();
  ~CPropPgeConfig() override = default;

  static constexpr std::uintptr_t kStartTimer = 7;  // once, a second after the page opened
  static constexpr std::uint32_t kStartDelayMs = 1000;
  static constexpr std::uintptr_t kPollTimer = 10;  // follows the trackbar while the keyboard is enabled
  static constexpr std::uint32_t kPollPeriodMs = 200;
  // While the driver may still hold the port, the open is tried again this often, for this long, before
  // the page says that it cannot have the port.
  static constexpr std::uintptr_t kOpenRetryTimer = 11;
  static constexpr std::uint32_t kOpenRetryPeriodMs = 100;
  static constexpr std::uint32_t kOpenRetryForMs = 3000;
  // A port that went away under the reader (an adapter pulled out) is tried again this often, quietly, while
  // the box stays ticked; one gone this long is told once, and still tried.
  static constexpr std::uintptr_t kPortRetryTimer = 12;
  static constexpr std::uint32_t kPortRetryPeriodMs = 500;
  static constexpr std::uint32_t kPortLostTellMs = 60000;

  // Whether the page serves the keyboard: the reader runs, or waits for its port to come back (also while the
  // desktop holds the keyboard). OK then only hides the program.
  [[nodiscard]] bool ServesKeyboard() const;

  // The desktop's reasons to stop the keyboard, as the sheet hears them. While any holds, the page reads
  // nothing and leaves the port alone, with its box and the stored settings as they were, and the handover
  // flag stays raised, so that no driver takes the keyboard meanwhile; when the last clears, the port is
  // opened again as after a port that went away.
  void ApplyDesktopHold(DesktopHoldChange change);

  CTrackbarCtrl m_ctlRepeatRate;
  int m_nRepeatInterval = 0;  // milliseconds, as last taken from the registry or the trackbar

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  bool OnInitDialog() override;

  void OnEnableKeyboard();
  void OnEnableSound();
  void OnChangeTestBox();
  void OnTimer(std::uintptr_t id);
  void OnClose();

  DECLARE_MESSAGE_MAP()

 private:
  void EnableKeyboard(bool byClick);
  void TryOpenAgain();
  void AttemptOpen(bool last, bool first);
  void FinishEnable();
  void FailEnable();
  void DisableKeyboard();
  void WaitForPort();
  void TryLostPortAgain();
  void ShowKeyboardOff();
  void ApplyClickBox(bool byClick);
  void EnableSettingControls(bool enable) const;
  void ShowRepeatInterval() const;

  std::uintptr_t m_nPollTimer = 0;  // 0 until the poll timer was first started
  // From the first open until the keyboard runs or the failure has been shown: a click on box 1000 then
  // would start a second enable under the first one.
  bool m_bEnabling = false;
  bool m_bClickBoxAfterEnable = false;  // the start timer's enable also takes the click box's state
  std::uint32_t m_nEnableStartedAt = 0;
  // The box is ticked and the key path stopped, for a port that failed under the reader or for the desktop's
  // hold: the port is tried again on the retry timer, which runs only while nothing holds.
  bool m_bWaitingForPort = false;
  bool m_bPortLostTold = false;
  std::uint32_t m_nPortLostAt = 0;  // since when the port has been tried in vain
  std::uint32_t m_nDesktopHolds = 0;
};
