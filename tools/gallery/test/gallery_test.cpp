// Every scene of the gallery builds from the default skin, and every state
// picture differs from the picture at rest.
#include "gallery.h"

#include "qm27/controls/bitmap_btn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QtTest/QTest>

#include <cstdlib>

namespace qm27::gallery {
namespace {

// One application for the whole run, torn down at the end so that the
// font caches are released.
class GalleryApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "qm27_gallery_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new GalleryApplication);

class Gallery : public ::testing::Test {
 protected:
  std::filesystem::path Skin() const {
    const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
    return runtime ? runtime : ".";
  }
};

TEST_F(Gallery, EveryStateOfEverySceneLooksDifferentFromRest) {
  for (const QString& name : SceneNames()) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<QWidget> scene = BuildScene(name, Skin());
    ASSERT_NE(scene, nullptr);
    scene->show();
    EXPECT_FALSE(scene->findChildren<CBitmapBtn*>().isEmpty());
    const QImage normal = Capture(*scene, Shot::Normal);
    ASSERT_FALSE(normal.isNull());
    for (Shot shot : {Shot::Hover, Shot::Pressed, Shot::Checked, Shot::Disabled}) {
      const QImage image = Capture(*scene, shot);
      EXPECT_EQ(image.size(), normal.size()) << ShotName(shot);
      EXPECT_NE(image, normal) << ShotName(shot);
    }
    // Capturing leaves the scene at rest.
    EXPECT_EQ(Capture(*scene, Shot::Normal), normal);
  }
}

TEST_F(Gallery, ButtonsAreLive) {
  std::unique_ptr<QWidget> scene = BuildScene("main-lighting", Skin());
  scene->show();
  auto* on = scene->findChild<CBitmapBtn*>("KeyLightSwitchONRect");
  ASSERT_NE(on, nullptr);
  const QImage before = on->grab().toImage();
  on->SetCheck(1);
  EXPECT_NE(on->grab().toImage(), before);
}

TEST_F(Gallery, UnknownSceneIsRefused) { EXPECT_EQ(BuildScene("nothing", Skin()), nullptr); }

}  // namespace
}  // namespace qm27::gallery
