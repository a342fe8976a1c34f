#include "platform/framework/document.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

void CDocument::Serialize(CArchive&) {}

bool CDocument::OnNewDocument() {
  DeleteContents();
  return true;
}
