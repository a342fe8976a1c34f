#include "platform/framework/doc_template.h"

#include "platform/framework/document.h"
#include "platform/framework/frame_wnd.h"
#include "platform/framework/win_app.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CDocTemplate, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CSingleDocTemplate, CDocTemplate)
END_MESSAGE_MAP()

namespace {
// A frame window with caption, system menu, sizing border and the minimise and maximise boxes.
constexpr std::uint32_t kFrameStyle = 0x00CF0000;
}  // namespace

CDocTemplate::CDocTemplate(std::uint32_t resourceId, const CRuntimeClass* docClass,
                           const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocument* CDocTemplate::CreateNewDocument() {
  CObject* object = m_pDocClass == nullptr ? nullptr : m_pDocClass->CreateObject();
  CDocument* document = DowncastObject<CDocument>(object);
  if (document == nullptr) {
    delete object;
    return nullptr;
  }
  document->m_pDocTemplate = this;
  return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document) {
  CObject* object = m_pFrameClass == nullptr ? nullptr : m_pFrameClass->CreateObject();
  CFrameWnd* frame = DowncastObject<CFrameWnd>(object);
  if (frame == nullptr) {
    delete object;
    return nullptr;
  }
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = document;
  if (!frame->LoadFrame(m_nIDResource, kFrameStyle, &context)) {
    if (frame->m_hWnd != plat::kNoWindow) {
      frame->DestroyWindow();  // the frame deletes itself with its window
    } else {
      delete frame;
    }
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame) {
  frame->ShowWindow(plat::SHOW_NORMAL);
  frame->UpdateWindow();
}

CSingleDocTemplate::CSingleDocTemplate(std::uint32_t resourceId, const CRuntimeClass* docClass,
                                       const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  delete m_pOnlyDoc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const plat::Char* path) {
  if (path != nullptr || m_pOnlyDoc != nullptr) {
    return nullptr;
  }
  CDocument* document = CreateNewDocument();
  if (document == nullptr) {
    return nullptr;
  }
  CFrameWnd* frame = CreateNewFrame(document);
  if (frame == nullptr) {
    delete document;
    return nullptr;
  }
  CWinApp* app = GetApp();
  if (app != nullptr && app->m_pMainWnd == nullptr) {
    app->m_pMainWnd = frame;
  }
  if (!document->OnNewDocument()) {
    if (app != nullptr && app->m_pMainWnd == frame) {
      app->m_pMainWnd = nullptr;
    }
    frame->DestroyWindow();
    delete document;
    return nullptr;
  }
  m_pOnlyDoc = document;
  InitialUpdateFrame(frame);
  return document;
}
