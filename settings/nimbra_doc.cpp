/*
 * Supplies a document that serializes nothing and leaves creation to CDocument.
 */
#include "settings/nimbra_doc.h"

IMPLEMENT_DYNCREATE(CNimbraDoc, CDocument)

BEGIN_MESSAGE_MAP(CNimbraDoc, CDocument)
END_MESSAGE_MAP()

void CNimbraDoc::Serialize(CArchive&) {}

bool CNimbraDoc::OnNewDocument() {
  return CDocument::OnNewDocument();
}
