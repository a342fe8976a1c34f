// CNimbraKBSheet: the settings program's property sheet, with the Settings and About pages and an empty
// command bar. While the embedded reader runs, or waits for its port to come back, OK only hides the program,
// which keeps serving the keyboard and shows itself again when it becomes the foreground window. The sheet is
// the program's window for the desktop's messages (a locked screen, a switch of user, sleep), which it hands
// to the Settings page, shown or hidden.
#pragma once

#include <cstdint>

#include "platform/framework/command_bar.h"
#include "platform/framework/property_sheet.h"
#include "settings/prop_pge_about.h"
#include "settings/prop_pge_config.h"

class CNimbraKBSheet : public CPropertySheet {
  DECLARE_DYNAMIC(CNimbraKBSheet)

 public:
  CNimbraKBSheet(std::uint32_t captionId, CWnd* parent, std::uint32_t selectPage);
  ~CNimbraKBSheet() override;

  static constexpr std::uintptr_t kReappearTimer = 6;
  static constexpr std::uint32_t kReappearPeriodMs = 250;

 protected:
  bool OnCommand(plat::WParam wParam, plat::LParam lParam) override;
  plat::LResult WindowProc(std::uint32_t message, plat::WParam wParam, plat::LParam lParam) override;
  bool OnInitDialog() override;

  void OnTimer(std::uintptr_t id);
  void OnClose();
  void OnDestroy();
  void OnSessionChange(plat::WParam code);
  plat::LResult OnPowerBroadcast(plat::WParam event);

  DECLARE_MESSAGE_MAP()

 private:
  void CreateCommandBar();
  void Reappear();

  CPropPgeConfig m_pageConfig;
  CPropPgeAbout m_pageAbout;
  CCommandBar* m_pCommandBar = nullptr;  // owned; none while the sheet is hidden
  std::uintptr_t m_nReappearTimer = 0;
};
