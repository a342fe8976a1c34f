// Document templates: which document, frame and view classes make up an open document, by their run-time
// class records. The single-document template keeps one document open at a time.
#pragma once

#include <cstdint>

#include "platform/framework/message_map.h"
#include "platform/platform.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)

 public:
  ~CDocTemplate() override = default;

  // Opens the document at `path`, or a new, empty one for nullptr; the document, or nullptr on failure.
  virtual CDocument* OpenDocumentFile(const plat::Char* path) = 0;

 protected:
  CDocTemplate(std::uint32_t resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
               const CRuntimeClass* viewClass);

  CDocument* CreateNewDocument();
  // A new frame window with its view for the document; nullptr on failure.
  CFrameWnd* CreateNewFrame(CDocument* document);
  void InitialUpdateFrame(CFrameWnd* frame);

  std::uint32_t m_nIDResource;
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;

  DECLARE_MESSAGE_MAP()
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)

 public:
  CSingleDocTemplate(std::uint32_t resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                     const CRuntimeClass* viewClass);
  ~CSingleDocTemplate() override;

  // Only new documents: the programs on this framework keep no document files.
  CDocument* OpenDocumentFile(const plat::Char* path) override;

 private:
  CDocument* m_pOnlyDoc = nullptr;

  DECLARE_MESSAGE_MAP()
};
