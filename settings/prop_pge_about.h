// CPropPgeAbout: the About page; its dialog resource says it all.
#pragma once

#include "platform/framework/property_page.h"

class CPropPgeAbout : public CPropertyPage {
  DECLARE_DYNCREATE(CPropPgeAbout)

 public:
  CPropPgeAbout();
  ~CPropPgeAbout() override = default;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

  DECLARE_MESSAGE_MAP()
};
