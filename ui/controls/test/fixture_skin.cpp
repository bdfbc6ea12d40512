#include "fixture_skin.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <cstdlib>

#include <gtest/gtest.h>

namespace qm27::test {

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

[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

std::vector<Message> RecordingWindow::Take(uint32_t message) {
  std::vector<Message> taken, kept;
  for (const auto& m : messages) (m.message == message ? taken : kept).push_back(m);
  messages = kept;
  return taken;
}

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

FixtureSkin::FixtureSkin() {
  const QString source = QString::fromLocal8Bit(std::getenv("QM27T_TEST_SOURCE_DIR")) + "/test/data";
  QFile::copy(source + "/Setup.ini", dir_.filePath("Setup.ini"));
  QDir(dir_.path()).mkdir("pics");
  CodedPicture(kNormalBlue).save(Path("pics/normal.png"));
  CodedPicture(kOverBlue).save(Path("pics/over.png"));
  CodedPicture(kDownBlue).save(Path("pics/down.png"));
  CornerMask(200, 120).save(Path("pics/page_mask.bmp"));
  CodedPicture(kNormalBlue, 160, 90).save(Path("pics/dialog_normal.png"));
  CodedPicture(kOverBlue, 160, 90).save(Path("pics/dialog_over.png"));
  CodedPicture(kDownBlue, 160, 90).save(Path("pics/dialog_down.png"));
  CornerMask(160, 90).save(Path("pics/dialog_mask.bmp"));
}

skin::CINIFile FixtureSkin::Ini() const {
  return skin::CINIFile(std::filesystem::path(dir_.filePath("Setup.ini").toStdString()));
}

QString FixtureSkin::Path(const QString& relative) const { return dir_.filePath(relative); }

}  // namespace qm27::test

// The desktop's font library keeps caches for the life of the process;
// LeakSanitizer reports them at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
