// Data exchange between a dialog page and its members: DDX_Control binds a control id to its wrapper.
#pragma once

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, bool saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  CWnd* m_pDlgWnd;
  bool m_bSaveAndValidate;  // true: controls to members; false: members to controls
};

// Binds `control` to the dialog's control `id`, the first time only.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
