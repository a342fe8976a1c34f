// CDocument: the data of the program's one open document, and CArchive, the stream it would be stored to.
#pragma once

#include "platform/framework/message_map.h"

class CDocTemplate;

// Where a document is stored to or loaded from. The programs built on this framework keep no document
// files, so the archive carries only its direction.
class CArchive {
 public:
  explicit CArchive(bool storing) : m_bStoring(storing) {}
  bool IsStoring() const { return m_bStoring; }
  bool IsLoading() const { return !m_bStoring; }

 private:
  bool m_bStoring;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  ~CDocument() override = default;

  virtual void Serialize(CArchive& archive);
  // Makes the document new and empty; false when it cannot.
  virtual bool OnNewDocument();
  virtual void DeleteContents() {}

  CDocTemplate* m_pDocTemplate = nullptr;

 protected:
  CDocument() = default;

  DECLARE_MESSAGE_MAP()
};
