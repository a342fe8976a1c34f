// CNimbraView: the view of the single-document template; it draws nothing.
#pragma once

#include "platform/framework/view.h"

class CNimbraView : public CView {
  DECLARE_DYNCREATE(CNimbraView)

 public:
  ~CNimbraView() override = default;

 protected:
  CNimbraView() = default;
  bool PreCreateWindow(CreateStruct& cs) override;
  void OnDraw(CDC* dc) override;

  DECLARE_MESSAGE_MAP()
};
