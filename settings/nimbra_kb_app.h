// CNimbraKBApp: the settings program's application object. Constructing it takes the keyboard over from
// the driver; its instance initialisation starts the companion program and runs the property sheet.
#pragma once

#include "platform/framework/win_app.h"
#include "platform/platform.h"

// The stored keyboard and click settings as found when the program started; the Settings page starts
// from them. The keyboard counts as enabled unless a 0 is stored, the click as off unless a non-zero is.
extern bool g_bStartEnabled;
extern bool g_bStartSound;

class CNimbraKBApp : public CWinApp {
 public:
  CNimbraKBApp();
  ~CNimbraKBApp() override = default;

  bool InitInstance() override;
  // Sets "WriteEvent" and starts the companion program hidden; always true.
  virtual bool StartCompanionProgram();

 private:
  plat::Handle m_hWriteEvent = 0;  // held until the program ends
  bool m_bSecondInstance = false;  // another instance runs: this one ends at once

  DECLARE_MESSAGE_MAP()
};
