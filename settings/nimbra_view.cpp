/*
 * Supplies a view that leaves window creation to CView and paints nothing itself.
 */
#include "settings/nimbra_view.h"

IMPLEMENT_DYNCREATE(CNimbraView, CView)

BEGIN_MESSAGE_MAP(CNimbraView, CView)
END_MESSAGE_MAP()

bool CNimbraView::PreCreateWindow(CreateStruct& cs) {
  return CView::PreCreateWindow(cs);
}

void CNimbraView::OnDraw(CDC*) {}
