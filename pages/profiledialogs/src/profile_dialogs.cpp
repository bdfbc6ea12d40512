/*
 * Builds the profile dialog's own controls on top of CProfileDlg. LoadSkin adds the browse button
 * and two length-limited boxes, which are filled from the referenced profile fields only when
 * filled_ is set. Nothing reaches name_ or path_ until UpdateData copies each box's text into
 * them. OnMessage sends the browse button's command to Browse, which runs a file dialog and puts
 * the chosen file into the path box; every other message goes to CProfileDlg.
 */
#include "qm27/profiledialogs/profile_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

// Control identifier given to the browse button; OnMessage matches the button by its handle, not
// by this number.
constexpr int kBrowseId = 100;

// Converts a stored profile field to the text a box shows.
QString Text(const Utf16Text<260>& field) { return QString::fromStdU16String(field.get()); }

}  // namespace

CProfileEditDialog::CProfileEditDialog(const skin::CINIFile& ini, Utf16Text<260>& name, Utf16Text<260>& path,
                                       bool filled, QWidget* owner)
    : CProfileDlg(ini, std::string(skin::kSectionCreateProfileDialog), owner),
      name_(name),
      path_(path),
      filled_(filled) {}

bool CProfileEditDialog::LoadSkin() {
  // When the base skin fails to load, no control is created and every pointer stays null;
  // UpdateData, Browse and OnMessage all check for that.
  if (!CProfileDlg::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  browseButton_ = CreateButton(skin::kKeyOpenModeExcutionPathRect, kBrowseId, pictures);
  nameEdit_ =
      CreateEdit(skin::kKeyEditModeNameRect, kProfileNameMaxLength, filled_ ? Text(name_) : QString());
  pathEdit_ = CreateEdit(skin::kKeyEditModeExcutionPathRect, kExecutionPathMaxLength,
                         filled_ ? Text(path_) : QString());
  // Focus starts in the name box, whose text CreateEdit has already selected.
  nameEdit_->setFocus();
  return true;
}

QLineEdit* CProfileEditDialog::CreateEdit(std::string_view rectKey, int maxLength, const QString& text) {
  auto* edit = new QLineEdit(this);
  edit->setGeometry(ReadRect(rectKey));
  edit->setMaxLength(maxLength);
  edit->setText(text);
  // Selected, so typing replaces it.
  edit->selectAll();
  edit->show();
  return edit;
}

bool CProfileEditDialog::UpdateData() {
  // The null checks keep a dialog whose skin never loaded from writing anything.
  if (nameEdit_) name_.set(nameEdit_->text().toStdU16String());
  if (pathEdit_) path_.set(pathEdit_->text().toStdU16String());
  return true;
}

MessageResult CProfileEditDialog::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  // A command is taken as a browse only when lParam is the browse button's handle; every other
  // command, OK and Cancel included, goes to the base dialog.
  if (message == kWmCommand && browseButton_ && lParam == win::HandleOf(browseButton_)) {
    Browse();
    return 0;
  }
  return CProfileDlg::OnMessage(message, wParam, lParam);
}

// Lists only files the user may run (and folders to reach them), the home
// folder first; the chosen file must exist. The name is left as it is.
void CProfileEditDialog::Browse() {
  QFileDialog dialog(this);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QString::fromLatin1(kProfileProgramFilter));
  dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  dialog.setDirectory(QDir::homePath());
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || !pathEdit_) return;
  // Cut to the path box's limit of 259 characters, so an over-long path fits the box.
  pathEdit_->setText(chosen.first().left(kExecutionPathMaxLength));
  pathEdit_->setFocus();
  pathEdit_->selectAll();
}

}  // namespace qm27
