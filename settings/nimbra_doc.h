// CNimbraDoc: the document of the single-document template. The settings live in the registry, so the
// document holds nothing.
#pragma once

#include "platform/framework/document.h"

class CNimbraDoc : public CDocument {
  DECLARE_DYNCREATE(CNimbraDoc)

 public:
  ~CNimbraDoc() override = default;
  void Serialize(CArchive& archive) override;
  bool OnNewDocument() override;

 protected:
  CNimbraDoc() = default;

  DECLARE_MESSAGE_MAP()
};
