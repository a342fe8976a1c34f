// CWinApp: the application object. The program defines exactly one, as a global, so it exists before the
// program starts; ProgramMain then runs its instance initialisation and, when that succeeds, its message
// loop until the quit message.
#pragma once

#include <cstdint>

#include "platform/framework/message_map.h"
#include "platform/platform.h"

class CWnd;
class CDocTemplate;

// What the command line asks for. The programs built on this framework take no arguments of their own, so
// it always asks for a new, empty document.
class CCommandLineInfo {
 public:
  enum ShellCommand { FileNew };
  ShellCommand m_nShellCommand = FileNew;
};

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(const plat::Char* appName = nullptr);
  ~CWinApp() override;

  virtual bool InitInstance();
  // The message loop; yields the exit code of the quit message, through ExitInstance.
  virtual int Run();
  virtual int ExitInstance();

  // The key name under which profile settings would be kept.
  void SetRegistryKey(const plat::Char* key) { m_pszRegistryKey = key; }
  // The application takes ownership of the template.
  void AddDocTemplate(CDocTemplate* docTemplate);
  void ParseCommandLine(CCommandLineInfo& info);
  // Carries out what the command line asks for; false when it cannot.
  bool ProcessShellCommand(CCommandLineInfo& info);
  // Opens a new, empty document with the first template.
  bool OnFileNew();

  const plat::Char* m_pszAppName;
  const plat::Char* m_pszRegistryKey = nullptr;
  plat::Instance m_hInstance = 0;
  CWnd* m_pMainWnd = nullptr;
  int m_nExitCode = 0;

 private:
  static constexpr int kMaxTemplates = 4;
  CDocTemplate* m_templates[kMaxTemplates] = {};
  int m_nTemplates = 0;

  DECLARE_MESSAGE_MAP()
};

CWinApp* GetApp();
CWnd* GetMainWnd();
plat::Instance GetAppInstance();

// Runs the one application object of the program: instance initialisation, then the message loop.
// Returns the program's exit code. The platform's entry point calls it.
int ProgramMain(plat::Instance instance);
