#include "settings/nimbra_kb_app.h"

#include "keypath/key_state.h"
#include "platform/framework/doc_template.h"
#include "platform/framework/wnd.h"
#include "portsetup/registry_store.h"
#include "settings/embedded_reader.h"
#include "settings/main_frame.h"
#include "settings/nimbra_doc.h"
#include "settings/nimbra_kb_sheet.h"
#include "settings/nimbra_view.h"
#include "settings/resource_ids.h"
#include "settings/second_instance.h"

bool g_bStartEnabled = false;
bool g_bStartSound = false;
plat::Handle g_hLifeObject = 0;

BEGIN_MESSAGE_MAP(CNimbraKBApp, CWinApp)
END_MESSAGE_MAP()

namespace {

constexpr plat::Char kBootKey[] = u"init";
constexpr plat::Char kBootValue[] = u"Launch87";
constexpr plat::Char kBootProgram[] = u"PrTolvek.exe";

// Long enough for the driver's watcher, which takes the object for an instant to see that it is free.
constexpr std::uint32_t kLifeObjectWaitMs = 500;

}  // namespace

void ResetAppState() {
  g_bStartEnabled = false;
  g_bStartSound = false;
  g_hLifeObject = 0;
}

void HandKeyboardBack() {
  if (g_hLifeObject == 0) {
    return;
  }
  LowerHandoverFlag();
  plat::ReleaseLifeObject(g_hLifeObject);
  g_hLifeObject = 0;
}

CNimbraKBApp::CNimbraKBApp() : CWinApp(nullptr) {
  // Started again while running: the running program comes to the front and keeps the keyboard.
  m_bSecondInstance = BringRunningInstanceForward();
  if (m_bSecondInstance) {
    return;
  }
  // A first instance still in its start-up wait has no window yet, but holds the life object from its start.
  // The life object comes before the flag, so that a driver that sees the flag raised also sees who raised
  // it, and takes the keyboard back when this program ends however it ends.
  g_hLifeObject = plat::TakeLifeObject(LIFE_SETTINGS_PROGRAM, kLifeObjectWaitMs);
  if (g_hLifeObject == 0) {
    g_hLifeObject = TakeLifeObjectAfterFirstInstance(&m_bSecondInstance);
    if (m_bSecondInstance) {
      return;
    }
  }
  // The key-state lock outlives every enable and disable of the embedded reader.
  InitKeyState();

  // Boot entry: written only where the system keeps boot entries.
  plat::RegKey key = 0;
  if (plat::RegOpenKey(plat::RegRoot::LocalMachine, kBootKey, &key)) {
    plat::RegWriteValue(key, kBootValue, plat::REG_TYPE_SZ, kBootProgram, sizeof(kBootProgram));
    plat::RegCloseKey(key);
  }

  // Start-up settings, for the Settings page, read as the driver reads them: only a stored 0 says that the
  // keyboard is off. Out of the box the driver runs it, and the page must not show it off and store that.
  g_bStartEnabled = KeyboardEnabledSetting();
  g_bStartSound = ReadSetting(REGVAL_SOUND, REGDEF_SOUND) != 0;

  // Handover: the driver's watcher lets go of the port as soon as the flag changes; the wait also covers a
  // driver that is slow to run. Without the key no driver has ever watched the flag, so none holds the port:
  // no need to wait.
  if (RaiseHandoverFlag()) {
    plat::Sleep(1000);
  }
}

bool CNimbraKBApp::StartCompanionProgram() {
  m_hWriteEvent = plat::CreateNamedEvent(u"WriteEvent", true, true);
  plat::ShellExecute(u"open", u"\\Windows\\Dravone.exe", nullptr, nullptr, plat::SHOW_HIDE);
  return true;
}

// Whatever ended the program, the keyboard goes back to the driver, once the program reads it no more. An
// output thread that was still running when the sheet ended it gets its last wait here: the end of the
// process would leave its keys down for good.
int CNimbraKBApp::ExitInstance() {
  StopEmbeddedOutput();
  HandKeyboardBack();
  return CWinApp::ExitInstance();
}

bool CNimbraKBApp::InitInstance() {
  if (m_bSecondInstance) {
    return false;
  }
  StartCompanionProgram();
  SetRegistryKey(u"Local AppWizard-Generated Applications");
  AddDocTemplate(new (std::nothrow) CSingleDocTemplate(
      IDR_MAINFRAME, RUNTIME_CLASS(CNimbraDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CNimbraView)));
  CCommandLineInfo commandLine;
  ParseCommandLine(commandLine);
  if (!ProcessShellCommand(commandLine)) {
    return false;
  }

  auto* sheet = new (std::nothrow) CNimbraKBSheet(IDS_PRODUCT_NAME, nullptr, 0);
  if (sheet != nullptr) {
    // Stays here while the sheet exists, shown or hidden.
    sheet->DoModal();
  }
  if (m_pMainWnd != nullptr) {
    m_pMainWnd->ShowWindow(plat::SHOW_SHOW);
    m_pMainWnd->UpdateWindow();
  }
  delete sheet;
  // The sheet's destruction has posted the quit message: the message loop ends at once.
  return true;
}
