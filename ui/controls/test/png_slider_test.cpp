#include "qm27/controls/png_slider.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "fixture_skin.h"

namespace qm27 {
namespace {

// A bar 220 wide at x = 50 of its parent, thumb 20 wide: the thumb travels
// 200 pixels, 20 per step of the range 0..10.
const QRect kBarRect(50, 40, 220, 30);

QImage ThumbPicture() {
  // A 20x12 thumb on a magenta key colour, with a one-pixel key border.
  QImage picture(20, 12, QImage::Format_RGB32);
  picture.fill(qRgb(255, 0, 255));
  for (int y = 1; y < 11; ++y)
    for (int x = 1; x < 19; ++x) picture.setPixel(x, y, qRgb(250, 120, 40));
  return picture;
}

class PngSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(320, 200);
    ASSERT_TRUE(bar_.CreateWithPicture(ThumbPicture(), kBarRect, 5));
    bar_.SetTrack(kBarRect);
    background_ = test::CodedPicture(test::kNormalBlue);
    bar_.SetBackground(kBarRect, &background_);
  }

  CPngHSlider* Thumb() { return bar_.Thumb(); }

  test::RecordingWindow parent_;
  CPngHSliderBar bar_{&parent_};
  QImage background_;
};

TEST(SliderPosition, ReleaseRoundsHalfWayDownAndJustPastHalfWayUp) {
  struct Case {
    int x, expected;
  };
  // Track 0..200 for range 0..10: 20 pixels a step.
  for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 0}, Case{11, 1}, Case{20, 1}, Case{30, 1},
                       Case{31, 2}, Case{190, 9}, Case{191, 10}, Case{200, 10}, Case{260, 10}, Case{-40, 0}})
    EXPECT_EQ(SliderPositionAt(c.x, 0, 200, 0, 10), c.expected) << "x = " << c.x;
  EXPECT_EQ(SliderPositionAt(150, 100, 200, 5, 15), 10) << "range and track offsets";
}

TEST(SliderPosition, EmptyTrackOrRangeGivesTheMinimum) {
  EXPECT_EQ(SliderPositionAt(50, 30, 30, 2, 9), 2);
  EXPECT_EQ(SliderPositionAt(50, 0, 100, 4, 4), 4);
  EXPECT_EQ(SliderPositionAt(50, 0, 100, 4, 1), 4);
}

TEST_F(PngSliderTest, PositionsBecomeThumbPixels) {
  EXPECT_EQ(bar_.GetPos(), 0);
  for (int pos : {0, 3, 10}) {
    bar_.SetPos(pos);
    EXPECT_EQ(Thumb()->x(), 20 * pos);
    EXPECT_EQ(Thumb()->y(), 0);
  }
  bar_.SetThumbAlignment(1);
  EXPECT_EQ(Thumb()->y(), 30 - 12);
  bar_.SetPos(11);
  EXPECT_EQ(bar_.GetPos(), 0) << "out of range shows the minimum";
  EXPECT_EQ(Thumb()->x(), 0);
  bar_.SetRange(2, 6);
  bar_.SetPos(4);
  EXPECT_EQ(Thumb()->x(), 100);
  bar_.SetPos(-1);
  EXPECT_EQ(bar_.GetPos(), 2);
}

TEST_F(PngSliderTest, ResizedBarKeepsThePosition) {
  parent_.show();  // hidden windows get their resize event only when shown
  bar_.SetPos(10);
  bar_.resize(120, 30);
  EXPECT_EQ(Thumb()->x(), 100);
  EXPECT_EQ(bar_.GetPos(), 10);
}

TEST_F(PngSliderTest, ThumbIsShapedByItsKeyColour) {
  const QRegion shape = Thumb()->mask();
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
  EXPECT_FALSE(shape.contains(QPoint(19, 11)));
  EXPECT_TRUE(shape.contains(QPoint(1, 1)));
  EXPECT_TRUE(shape.contains(QPoint(10, 6)));
  EXPECT_EQ(Thumb()->size(), QSize(20, 12));
}

TEST_F(PngSliderTest, DragMovesTheThumbAndPostsOnlyOnRelease) {
  QTest::mousePress(Thumb(), Qt::LeftButton, {}, QPoint(10, 6));
  EXPECT_TRUE(Thumb()->IsDragging());
  QTest::mouseMove(Thumb(), QPoint(57, 6));  // 47 pixels right
  EXPECT_EQ(Thumb()->x(), 47);
  QTest::mouseMove(Thumb(), QPoint(500, 6));
  EXPECT_EQ(Thumb()->x(), 200) << "kept within the bar";
  QTest::mouseMove(Thumb(), QPoint(-185, 6));  // from x 200 back to 5
  EXPECT_EQ(Thumb()->x(), 5);
  QCoreApplication::processEvents();
  EXPECT_TRUE(parent_.messages.empty()) << "nothing posted during the drag";

  // Release with the pointer at bar x 5 + 10 = 15, parent x 65: track
  // x 15 of 220 gives 0.68 steps, rounded up to 1.
  QTest::mouseRelease(Thumb(), Qt::LeftButton, {}, QPoint(10, 6));
  EXPECT_FALSE(Thumb()->IsDragging());
  EXPECT_EQ(bar_.GetPos(), 1);
  EXPECT_EQ(Thumb()->x(), 20);
  QCoreApplication::processEvents();  // thumb -> bar
  QCoreApplication::processEvents();  // bar -> parent
  const auto posted = parent_.Take(kMsgSliderPosition);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, WParam{1});
  EXPECT_EQ(posted[0].lParam, win::HandleOf(&bar_));
}

TEST_F(PngSliderTest, ReleaseExactlyHalfWayRoundsDown) {
  // Track 220 wide, range 0..10: 22 pixels a step; pointer at track x 33 is
  // 1.5 steps, x 34 just past.
  struct Case {
    int trackX, expected;
  };
  for (const Case c : {Case{33, 1}, Case{34, 2}, Case{11, 0}, Case{12, 1}}) {
    bar_.SetPos(0);
    QTest::mousePress(Thumb(), Qt::LeftButton, {}, QPoint(0, 6));
    QTest::mouseRelease(Thumb(), Qt::LeftButton, {}, QPoint(c.trackX, 6));
    EXPECT_EQ(bar_.GetPos(), c.expected) << "track x " << c.trackX;
  }
}

TEST_F(PngSliderTest, ClickOnTheBarJumpsThereAndPostsAtOnce) {
  // Bar x 121 is track x 121: 5.5 steps of 22 pixels, rounds down to 5.
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(121, 20));
  EXPECT_EQ(bar_.GetPos(), 5);
  EXPECT_EQ(Thumb()->x(), 100);
  QCoreApplication::processEvents();
  const auto posted = parent_.Take(kMsgSliderPosition);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, WParam{5});
  EXPECT_EQ(posted[0].lParam, win::HandleOf(&bar_));
}

TEST_F(PngSliderTest, DisabledBarIgnoresClicksAndDrags) {
  bar_.SetPos(2);
  bar_.Enable(false);
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(200, 20));
  QTest::mousePress(Thumb(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(Thumb()->IsDragging());
  QTest::mouseRelease(Thumb(), Qt::LeftButton, {}, QPoint(150, 5));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar_.GetPos(), 2);
  EXPECT_TRUE(parent_.Take(kMsgSliderPosition).empty());
  bar_.Enable(true);
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(200, 20));
  EXPECT_EQ(bar_.GetPos(), 9);
}

TEST_F(PngSliderTest, BarShowsItsPieceOfTheWindowPicture) {
  bar_.SetPos(10);  // thumb out of the way at the right end
  const QImage shown = bar_.grab().toImage();
  EXPECT_EQ(shown.pixel(3, 25), test::CodedPixel(kBarRect.x() + 3, kBarRect.y() + 25, test::kNormalBlue));
  EXPECT_EQ(shown.pixel(205, 5), qRgb(250, 120, 40)) << "thumb drawn over it";
}

TEST_F(PngSliderTest, MissingThumbPictureIsReported) {
  CPngHSliderBar bar(&parent_);
  EXPECT_FALSE(bar.Create("/nonexistent/thumb.png", QRect(0, 0, 100, 20), 1));
  EXPECT_EQ(bar.GetPos(), 0);
}

// The choices the parent hears of as messages come as a signal too.
TEST_F(PngSliderTest, ChosenPositionsComeAsASignal) {
  QSignalSpy chosen(&bar_, &CPngHSliderBar::positionChosen);
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, QPoint(121, 20));
  bar_.SetPos(0);  // by the program: no choice
  QTest::mousePress(Thumb(), Qt::LeftButton, {}, QPoint(0, 6));
  QTest::mouseRelease(Thumb(), Qt::LeftButton, {}, QPoint(34, 6));
  QCoreApplication::processEvents();  // thumb -> bar
  ASSERT_EQ(chosen.count(), 2);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 5);
  EXPECT_EQ(chosen.at(1).at(0).toInt(), 2);
  EXPECT_EQ(bar_.property("pos").toInt(), 2);
  bar_.setProperty("pos", 7);
  EXPECT_EQ(bar_.GetPos(), 7);
  EXPECT_EQ(chosen.count(), 2) << "a position set by the program is no choice";
  bar_.setProperty("enabledForInput", false);
  EXPECT_FALSE(bar_.IsEnabledForInput());
}

}  // namespace
}  // namespace qm27
