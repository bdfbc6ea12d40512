/*
 * Supports the control tests: it holds the one QApplication, the recording window's Take, the
 * coded pictures, and a temporary skin folder. The folder holds a copied Setup.ini and generated
 * pictures and masks. RunModal, ClickButton and ButtonsUp drive modal page dialogs. A guard timer
 * closes any dialog left open, and a missing button both fails the test and closes the dialog.
 */
#include "fixture_skin.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include <gtest/gtest.h>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/page_dialog.h"

namespace qm27::test {

// The statics make one QApplication on the first call and keep it for the whole process. argc and
// argv are static because QApplication needs them to stay valid while it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "qm27_ui_controls_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

namespace {

// Widgets in test fixtures are built before any test body runs, so the
// application object comes first, with the environment.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { App(); }
};

// Registered during static initialisation, so the framework runs SetUp before any fixture is
// built.
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

// Splits the log into messages with this number, returned in their order, and the rest, kept in
// theirs.
std::vector<Message> RecordingWindow::Take(uint32_t message) {
  std::vector<Message> taken, kept;
  for (const auto& m : messages) (m.message == message ? taken : kept).push_back(m);
  messages = kept;
  return taken;
}

// Each pixel depends on its own coordinates and the blue value, so any cut shows both its origin
// and which picture it came from.
QImage CodedPicture(int blue, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, CodedPixel(x, y, blue));
  return image;
}

namespace {

// A mask that cuts the window's top-left 4x4 corner away (magenta) and
// keeps the rest (black).
QImage CornerMask(int width, int height) {
  QImage mask(width, height, QImage::Format_RGB32);
  mask.fill(Qt::black);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) mask.setPixel(x, y, qRgb(255, 0, 255));
  return mask;
}

}  // namespace

// Each step reports through Check, which keeps the first failure for Made. Without the source
// folder variable, nothing else is tried.
FixtureSkin::FixtureSkin() {
  const char* sourceDir = std::getenv("QM27T_TEST_SOURCE_DIR");
  Check(sourceDir != nullptr, "QM27T_TEST_SOURCE_DIR is not set");
  if (!sourceDir) return;
  const QString source = QString::fromLocal8Bit(sourceDir) + "/test/data/Setup.ini";
  Check(QFile::copy(source, Path("Setup.ini")), "copying " + source.toStdString());
  Check(QDir(Path("")).mkdir("pics"), "making the pictures folder");
  const struct {
    const char* file;
    QImage image;
  } pictures[] = {
      {"pics/normal.png", CodedPicture(kNormalBlue)},
      {"pics/over.png", CodedPicture(kOverBlue)},
      {"pics/down.png", CodedPicture(kDownBlue)},
      {"pics/page_mask.bmp", CornerMask(200, 120)},
      {"pics/dialog_normal.png", CodedPicture(kNormalBlue, 160, 90)},
      {"pics/dialog_over.png", CodedPicture(kOverBlue, 160, 90)},
      {"pics/dialog_down.png", CodedPicture(kDownBlue, 160, 90)},
      {"pics/dialog_mask.bmp", CornerMask(160, 90)},
  };
  for (const auto& picture : pictures)
    Check(picture.image.save(Path(picture.file)), std::string("saving ") + picture.file);
}

// Only the first failure is kept, together with the folder's path.
void FixtureSkin::Check(bool done, const std::string& step) {
  if (!done && problem_.empty()) problem_ = step + " failed (fixture skin in " + dir_.path().string() + ")";
}

::testing::AssertionResult FixtureSkin::Made() const {
  // An empty problem means every step in the constructor succeeded.
  if (problem_.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problem_;
}

skin::CINIFile FixtureSkin::Ini() const { return skin::CINIFile(dir_.path() / "Setup.ini"); }

QString FixtureSkin::Path(const QString& relative) const {
  // An empty relative path gives the folder itself, which the constructor uses to make the
  // pictures folder.
  return QDir(QString::fromStdString(dir_.path().string())).filePath(relative);
}

int RunModal(CPageDialog& dialog, std::function<void()> action, std::chrono::milliseconds guard) {
  // A zero timer runs the action only once DoModal's event loop is running.
  QTimer::singleShot(0, &dialog, std::move(action));
  QTimer guardTimer;
  guardTimer.setSingleShot(true);
  // If the dialog is still open when the guard fires, a failure is recorded and the dialog is
  // closed with kGuardResult, so DoModal returns.
  QObject::connect(&guardTimer, &QTimer::timeout, &dialog, [&dialog, guard] {
    ADD_FAILURE() << "the dialog \"" << dialog.Section() << "\" was still open after " << guard.count()
                  << " ms";
    dialog.done(kGuardResult);
  });
  guardTimer.start(guard);
  // guardTimer is local but lives through the whole modal loop, since DoModal returns here.
  return dialog.DoModal();
}

namespace {

// A missing button fails the test and closes the dialog at once, so the modal loop does not wait
// for the guard.
bool ButtonUp(CPageDialog& dialog, CBitmapBtn* button, const char* name) {
  if (button) return true;
  ADD_FAILURE() << "the dialog \"" << dialog.Section() << "\" has no " << name << " button (its skin "
                << (dialog.SkinLoaded() ? "loaded" : "did not load") << ")";
  dialog.done(kGuardResult);
  return false;
}

}  // namespace

void ClickButton(CPageDialog& dialog, CBitmapBtn* button, const char* name) {
  if (ButtonUp(dialog, button, name)) QTest::mouseClick(button, Qt::LeftButton);
}

bool ButtonsUp(CPageDialog& dialog) {
  // The && stops at a missing OK button, so only one failure is reported and the dialog is closed
  // once.
  return ButtonUp(dialog, dialog.OkButton(), "OK") && ButtonUp(dialog, dialog.CancelButton(), "Cancel");
}

}  // namespace qm27::test

// The desktop's font library keeps caches for the life of the process;
// LeakSanitizer reports them at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
