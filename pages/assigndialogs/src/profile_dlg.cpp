/*
 * Opens each derived dialog as a skinned dialog and centres it on its owner after initialisation.
 */
#include "qm27/assigndialogs/profile_dlg.h"

namespace qm27 {

CProfileDlg::CProfileDlg(const skin::CINIFile& ini, std::string section, QWidget* owner)
    : CPageDialog(ini, std::move(section), owner, PageKind::kDialog) {}

void CProfileDlg::OnInitDialog() {
  CPageDialog::OnInitDialog();
  CentreOnOwner();
}

}  // namespace qm27
