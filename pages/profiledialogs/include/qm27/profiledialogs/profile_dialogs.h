// The profile dialogs of the main window: a name for the shown profile and
// the program whose window in front selects it. CCreateProfileDialog opens
// with empty fields, CModifyProfileDialog with the profile's own; otherwise
// they are one dialog on the skin section "CreateProfileDialog". Only OK
// writes: the name box's text into profileName, the path box's into
// executionPath, neither checked (an empty name or a path to nothing is
// stored as typed). The browse button fills the path box from a file dialog
// listing the files the user may run.
#pragma once

#include <QString>

#include "qm27/assigndialogs/profile_dlg.h"
#include "qm27/bytes/record.h"

class QLineEdit;

namespace qm27 {

inline constexpr int kProfileNameMaxLength = 30;
inline constexpr int kExecutionPathMaxLength = 259;
// The browse dialog's filter: any file the user may run.
inline constexpr char kProfileProgramFilter[] = "executable files(*)";

class CProfileEditDialog : public CProfileDlg {
  Q_OBJECT

 public:
  // name and path: the profile's fields, written on OK only. `filled`: the
  // boxes start with their values (modify) or empty (create).
  CProfileEditDialog(const skin::CINIFile& ini, Utf16Text<260>& name, Utf16Text<260>& path, bool filled,
                     QWidget* owner);

  QLineEdit* NameEdit() const { return nameEdit_; }
  QLineEdit* PathEdit() const { return pathEdit_; }
  CBitmapBtn* BrowseButton() const { return browseButton_; }

 protected:
  bool LoadSkin() override;
  bool UpdateData() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  QLineEdit* CreateEdit(std::string_view rectKey, int maxLength, const QString& text);
  void Browse();

  Utf16Text<260>& name_;
  Utf16Text<260>& path_;
  bool filled_;
  QLineEdit* nameEdit_ = nullptr;
  QLineEdit* pathEdit_ = nullptr;
  CBitmapBtn* browseButton_ = nullptr;
};

class CCreateProfileDialog : public CProfileEditDialog {
  Q_OBJECT

 public:
  CCreateProfileDialog(const skin::CINIFile& ini, Utf16Text<260>& name, Utf16Text<260>& path, QWidget* owner)
      : CProfileEditDialog(ini, name, path, false, owner) {}
};

class CModifyProfileDialog : public CProfileEditDialog {
  Q_OBJECT

 public:
  CModifyProfileDialog(const skin::CINIFile& ini, Utf16Text<260>& name, Utf16Text<260>& path, QWidget* owner)
      : CProfileEditDialog(ini, name, path, true, owner) {}
};

}  // namespace qm27
