// CProfileDlg: the small modal dialog base shared by the shortcut and program
// dialogs and the profile dialogs.
//
// A skinned dialog (CPageDialog's dialog kind): its whole "NormalImage" as
// background, an OK and a Cancel button at "KeyOKRect" and "KeyCancleRect",
// a press on its body moves it. It opens centred on its owner. Derived
// dialogs override LoadSkin, call this one first, then add their controls;
// UpdateData is their data exchange on OK.
#pragma once

#include <string>

#include "qm27/controls/page_dialog.h"

namespace qm27 {

class CProfileDlg : public CPageDialog {
  Q_OBJECT

 public:
  CProfileDlg(const skin::CINIFile& ini, std::string section, QWidget* owner);

 protected:
  void OnInitDialog() override;
};

}  // namespace qm27
