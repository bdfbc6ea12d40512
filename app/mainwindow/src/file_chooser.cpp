/*
 * Wraps a modal Qt file dialog behind the profile file chooser interface and turns the profile
 * filter string into Qt's filter syntax. ChooseOpen and ChooseSave both go through Run, which
 * differ only in accept and file mode; a cancelled dialog or empty selection yields no path.
 */
#include <QFileDialog>

#include "qm27/mainwindow/main_window.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;

class DialogFileChooser : public IProfileFileChooser {
 public:
  std::optional<fs::path> ChooseOpen(QWidget* parent, const fs::path& folder) override {
    return Run(parent, folder, QFileDialog::AcceptOpen);
  }
  std::optional<fs::path> ChooseSave(QWidget* parent, const fs::path& folder) override {
    return Run(parent, folder, QFileDialog::AcceptSave);
  }

 private:
  static std::optional<fs::path> Run(QWidget* parent, const fs::path& folder, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, QString(), QString::fromStdString(folder.string()), ProfileFileNameFilter());
    dialog.setObjectName("ProfileFileDialog");
    dialog.setAcceptMode(mode);
    // Opening wants an existing file; saving asks before it overwrites one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt wants the suffix without its first character, so an extension such as ".abc" becomes
    // "abc", added when the typed name has none.
    dialog.setDefaultSuffix(QString::fromUtf8(kProfileFileExtension).mid(1));
    // Only the first selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return fs::path(dialog.selectedFiles().first().toStdString());
  }
};

}  // namespace

QString ProfileFileNameFilter() {
  // "Description(*.ext)|*.ext|" pairs become Qt's "Description(*.ext)" lines.
  const QStringList parts = QString::fromUtf8(kProfileFileFilter).split('|');
  QStringList filters;
  // Stepping by pairs with i + 1 < size drops the empty piece after the final "|": "P(*.x)|*.x|"
  // splits into three parts and yields one pair.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString& pattern = parts[i + 1];
    // A description already holding "(*.x)" stays as is; "P" alone becomes "P (*.x)".
    filters << (description.contains("(" + pattern + ")") ? description : description + " (" + pattern + ")");
  }
  // Qt separates filter lines with ";;".
  return filters.join(";;");
}

std::unique_ptr<IProfileFileChooser> MakeDialogFileChooser() { return std::make_unique<DialogFileChooser>(); }

}  // namespace qm27
