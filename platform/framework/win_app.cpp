/*
 * Runs the program around one CWinApp, which enters itself in g_pApp when constructed. ProgramMain
 * stores the instance, calls InitInstance, runs the message loop and finally destroys a remaining
 * main window. GetAppInstance gives 0 until the instance is stored, so work that needs the
 * program's resources belongs in InitInstance or later.
 */
#include "platform/framework/win_app.h"

#include "platform/framework/doc_template.h"
#include "platform/framework/wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp(const plat::Char* appName) : m_pszAppName(appName) {
  g_pApp = this;
}

CWinApp::~CWinApp() {
  for (int i = 0; i < m_nTemplates; ++i) {
    delete m_templates[i];
  }
  // Only the registered object clears the pointer, so another one registered since then stays
  // reachable.
  if (g_pApp == this) {
    g_pApp = nullptr;
  }
}

CWinApp* GetApp() {
  return g_pApp;
}
CWnd* GetMainWnd() {
  return g_pApp == nullptr ? nullptr : g_pApp->m_pMainWnd;
}
plat::Instance GetAppInstance() {
  return g_pApp == nullptr ? 0 : g_pApp->m_hInstance;
}

bool CWinApp::InitInstance() {
  return true;
}

int CWinApp::Run() {
  plat::Message message{};
  // A failing get (below 0) ends the loop like the quit message instead of handling a message never read.
  while (plat::GetMessage(&message) > 0) {
    plat::TranslateMessage(&message);
    plat::DispatchMessage(&message);
  }
  // The quit message ends the loop but is still copied into message; its wParam is the exit code
  // given to PostQuitMessage.
  m_nExitCode = static_cast<int>(message.wParam);
  return ExitInstance();
}

int CWinApp::ExitInstance() {
  return m_nExitCode;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
  if (docTemplate == nullptr || m_nTemplates == kMaxTemplates) {
    // Ownership passes with the call, so a template beyond the fourth is deleted here and the
    // caller must not use it again.
    delete docTemplate;
    return;
  }
  m_templates[m_nTemplates++] = docTemplate;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  info.m_nShellCommand = CCommandLineInfo::FileNew;
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      return OnFileNew();
  }
  return false;
}

bool CWinApp::OnFileNew() {
  if (m_nTemplates == 0) {
    return false;
  }
  return m_templates[0]->OpenDocumentFile(nullptr) != nullptr;
}

int ProgramMain(plat::Instance instance) {
  CWinApp* app = GetApp();
  if (app == nullptr) {
    return 1;
  }
  app->m_hInstance = instance;
  // When InitInstance fails, the loop is skipped and ExitInstance supplies the code: m_nExitCode,
  // which is 0 unless something has set it.
  const int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
  // A main window still there when the program ends goes with it, and so does its frame object.
  if (app->m_pMainWnd != nullptr) {
    app->m_pMainWnd->DestroyWindow();
  }
  return exitCode;
}
