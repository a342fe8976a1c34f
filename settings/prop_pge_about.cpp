/*
 * Builds a property page on the IDD_ABOUT dialog, adding no message handlers or control bindings
 * of its own.
 */
#include "settings/prop_pge_about.h"

#include "settings/resource_ids.h"

IMPLEMENT_DYNCREATE(CPropPgeAbout, CPropertyPage)

BEGIN_MESSAGE_MAP(CPropPgeAbout, CPropertyPage)
END_MESSAGE_MAP()

CPropPgeAbout::CPropPgeAbout() : CPropertyPage(IDD_ABOUT) {}

void CPropPgeAbout::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
}
