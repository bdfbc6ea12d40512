/*
 * Lets the user pick or type the program a button starts, and carries it back to the button record
 * on OK. The path lives in path_, which the constructor, a browse and every edit keep up to date,
 * each held to kProgramPathMaxLength characters; AssignProgram copies it into programPath only
 * when the dialog returns OK, and AssignShortcut does the same for the shortcut dialog.
 */
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include "qm27/assigndialogs/assign_dialogs.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

constexpr int kBrowseId = 100;

}  // namespace

// Cutting here means an overlong stored path opens already at the field's limit.
CAssignAProgramToExecutonDialg::CAssignAProgramToExecutonDialg(const skin::CINIFile& ini, const QString& path,
                                                               QWidget* owner)
    : CProfileDlg(ini, std::string(skin::kSectionAssignAProgramToExecutonDialg), owner),
      path_(path.left(kProgramPathMaxLength)) {}

bool CAssignAProgramToExecutonDialg::LoadSkin() {
  if (!CProfileDlg::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  browseButton_ = CreateButton(skin::kKeyOpenProgramPathRect, kBrowseId, pictures);
  pathEdit_ = new QLineEdit(this);
  pathEdit_->setGeometry(ReadRect(skin::kKeyEditRect));
  pathEdit_->setMaxLength(kProgramPathMaxLength);
  pathEdit_->show();
  ShowPath();
  // Typed or pasted, the text is the path.
  connect(pathEdit_, &QLineEdit::textChanged, this, [this](const QString& text) { path_ = text; });
  return true;
}

void CAssignAProgramToExecutonDialg::ShowPath() {
  // Without a loaded skin there is no edit, and the path stays in path_ only.
  if (!pathEdit_) return;
  pathEdit_->setText(path_);
  // Selected and focused, so typing replaces it.
  pathEdit_->setFocus();
  pathEdit_->selectAll();
}

MessageResult CAssignAProgramToExecutonDialg::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand && browseButton_ && lParam == win::HandleOf(browseButton_)) {
    Browse();
    return 0;
  }
  return CProfileDlg::OnMessage(message, wParam, lParam);
}

// Lists only files the user may run (and folders to reach them); the user's
// home folder first.
void CAssignAProgramToExecutonDialg::Browse() {
  QFileDialog dialog(this);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QString::fromLatin1(kProgramFilter));
  dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
  dialog.setDirectory(QDir::homePath());
  // A cancelled browse or an empty selection keeps the current path.
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return;
  path_ = chosen.first().left(kProgramPathMaxLength);
  ShowPath();
}

bool AssignShortcut(const skin::CINIFile& ini, ButtonAssignment& button, QWidget* owner) {
  // The dialog writes both shortcut bytes through references, and only on OK.
  CAssignAShortcutDialg dialog(ini, button.shortcutModifiers, button.shortcutKey, owner);
  return dialog.DoModal() == win::kIdOk;
}

bool AssignProgram(const skin::CINIFile& ini, ButtonAssignment& button, QWidget* owner) {
  CAssignAProgramToExecutonDialg dialog(ini, QString::fromStdU16String(button.programPath.get()), owner);
  if (dialog.DoModal() != win::kIdOk) return false;
  // Cut again before copying, so a 300-character path keeps its first 259 and the record's
  // terminator unit stays free.
  button.programPath.set(dialog.Path().left(kProgramPathMaxLength).toStdU16String());
  return true;
}

}  // namespace qm27
