// CNimbraKBApp: the settings program's application object. Constructing it takes the keyboard over from
// the driver; its instance initialisation starts the companion program and runs the property sheet.
#pragma once

#include "platform/framework/win_app.h"
#include "platform/platform.h"

// The stored keyboard and click settings as found when the program started; the Settings page starts
// from them. The keyboard counts as enabled unless a 0 is stored, the click as off unless a non-zero is.
extern bool g_bStartEnabled;
extern bool g_bStartSound;

// The program's life object, held from before it raises the handover flag until it hands the keyboard back;
// 0 when another settings program holds it (this one then never lowers the flag).
extern plat::Handle g_hLifeObject;

// Returns this file's g_ variables to their values at process start.
void ResetAppState();

// Hands the keyboard back to the driver: lowers the handover flag and lets go of the life object, so that
// the driver takes the keyboard again (unless the user switched it off). Call it once the port is closed;
// later calls do nothing. Every way the program ends comes here.
void HandKeyboardBack();

class CNimbraKBApp : public CWinApp {
 public:
  CNimbraKBApp();
  ~CNimbraKBApp() override = default;

  bool InitInstance() override;
  int ExitInstance() override;
  // Sets "WriteEvent" and starts the companion program hidden; always true.
  virtual bool StartCompanionProgram();

 private:
  plat::Handle m_hWriteEvent = 0;  // held until the program ends
  bool m_bSecondInstance = false;  // another instance runs: this one ends at once

  DECLARE_MESSAGE_MAP()
};
