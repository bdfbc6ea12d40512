/*
 * Tests CDMarker, a stepped marker: how a pointer position turns into a step, how wide the fill
 * is, and how dragging posts the chosen value. The functions MarkerValueAt and MarkerFillWidth are
 * checked on their own. A fixture then drags marker 21 in a RecordingWindow and checks the posted
 * message, the valueChosen signal and the drawn fill.
 */
#include "qm27/controls/d_marker.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "fixture_skin.h"

namespace qm27 {
namespace {

// A 100-pixel marker at x = 40 of its parent with ten steps (0..9).
const QRect kRect(40, 60, 100, 12);

class DMarkerTest : public ::testing::Test {
 protected:
  // The marker is created at kRect with identifier 21 and steps 0..9.
  void SetUp() override {
    parent_.resize(320, 200);
    marker_.Create(kRect, 21);
    marker_.SetRange(0, 9);
    marker_.SetImages(kRect, &background_, &fill_);
  }

  // The press and move leave the button down, so the marker is still mid-drag when Drag returns.
  void Drag(int fromX, int toX) {
    QTest::mousePress(&marker_, Qt::LeftButton, {}, QPoint(fromX, 5));
    QTest::mouseMove(&marker_, QPoint(toX, 5));
  }

  test::RecordingWindow parent_;
  CDMarker marker_{&parent_};
  QImage background_ = test::CodedPicture(test::kNormalBlue);
  QImage fill_ = test::CodedPicture(test::kDownBlue);
};

TEST(MarkerValue, TenStepsOnAHundredPixels) {
  struct Case {
    int x, expected;
  };
  // Track from 40 to 140.
  for (const Case c : {Case{40, 0}, Case{49, 0}, Case{50, 1}, Case{89, 4}, Case{90, 5}, Case{129, 8},
                       Case{130, 9}, Case{139, 9}, Case{140, 9}, Case{400, 9}, Case{39, 0}, Case{-500, 0}})
    EXPECT_EQ(MarkerValueAt(c.x, 40, 140, 0, 9), c.expected) << "x = " << c.x;
  // An empty track gives the minimum, here 3.
  EXPECT_EQ(MarkerValueAt(70, 40, 40, 3, 9), 3) << "empty track";
}

TEST(MarkerValue, FillShowsOneStepAtTheMinimum) {
  // The fill covers value - minimum + 1 steps: 0 gives 10 pixels, 4 gives 50 and 9 gives 100. A
  // range of 0..10 on 110 pixels has 11 steps of 10, so the minimum fills 10.
  EXPECT_EQ(MarkerFillWidth(0, 40, 140, 0, 9), 10);
  EXPECT_EQ(MarkerFillWidth(4, 40, 140, 0, 9), 50);
  EXPECT_EQ(MarkerFillWidth(9, 40, 140, 0, 9), 100);
  EXPECT_EQ(MarkerFillWidth(0, 0, 110, 0, 10), 10);
}

TEST_F(DMarkerTest, FollowsThePointerAndPostsTheValueOnRelease) {
  // Local x 55 is x 95 in the parent, which is step (95 - 40) / 10 = 5.
  Drag(2, 55);
  EXPECT_TRUE(marker_.IsDragging());
  EXPECT_EQ(marker_.GetValue(), 5);
  QCoreApplication::processEvents();
  EXPECT_TRUE(parent_.messages.empty()) << "nothing posted while dragging";
  // The release at local 95 (parent 135) picks 9, and one message is posted with the value in
  // wParam.
  QTest::mouseRelease(&marker_, Qt::LeftButton, {}, QPoint(95, 5));
  EXPECT_FALSE(marker_.IsDragging());
  EXPECT_EQ(marker_.GetValue(), 9);
  QCoreApplication::processEvents();
  const auto posted = parent_.Take(kMsgMarkerValue);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, WParam{9});
  EXPECT_EQ(posted[0].lParam, 21) << "the control identifier";
}

// The first ten pixels give 0 and the last ten give 9.
TEST_F(DMarkerTest, FirstAndLastTenPixels) {
  for (int x : {0, 9}) {
    QTest::mousePress(&marker_, Qt::LeftButton, {}, QPoint(x, 5));
    QTest::mouseRelease(&marker_, Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(marker_.GetValue(), 0) << x;
  }
  for (int x : {90, 99}) {
    QTest::mousePress(&marker_, Qt::LeftButton, {}, QPoint(x, 5));
    QTest::mouseRelease(&marker_, Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(marker_.GetValue(), 9) << x;
  }
}

TEST_F(DMarkerTest, PointerLeftOfTheTrackGivesZero) {
  marker_.SetValue(6);
  // Dragging left of the track gives 0 even from value 6, and 0 is what gets posted.
  Drag(50, -30);
  EXPECT_EQ(marker_.GetValue(), 0);
  QTest::mouseRelease(&marker_, Qt::LeftButton, {}, QPoint(-30, 5));
  QCoreApplication::processEvents();
  const auto posted = parent_.Take(kMsgMarkerValue);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, WParam{0});
}

// An out-of-range value shows the minimum rather than being clamped: 10 gives 0, not 9.
TEST_F(DMarkerTest, SetValueOutsideTheRangeShowsTheMinimum) {
  marker_.SetValue(4);
  EXPECT_EQ(marker_.GetValue(), 4);
  marker_.SetValue(-1);
  EXPECT_EQ(marker_.GetValue(), 0);
  marker_.SetValue(10);
  EXPECT_EQ(marker_.GetValue(), 0);
}

TEST_F(DMarkerTest, DrawsTheFillOverTheBackground) {
  marker_.SetValue(3);  // (3 + 1) * 100 / 10 = 40 pixels of fill
  const QImage shown = marker_.grab().toImage();
  EXPECT_EQ(shown.pixel(0, 5), test::CodedPixel(kRect.x(), kRect.y() + 5, test::kDownBlue));
  EXPECT_EQ(shown.pixel(39, 5), test::CodedPixel(kRect.x() + 39, kRect.y() + 5, test::kDownBlue));
  EXPECT_EQ(shown.pixel(40, 5), test::CodedPixel(kRect.x() + 40, kRect.y() + 5, test::kNormalBlue));
  marker_.SetValue(0);
  // Value 0 still fills pixel 9, the first step.
  EXPECT_EQ(qBlue(marker_.grab().toImage().pixel(9, 5)), test::kDownBlue)
      << "one step already filled at the minimum";
}

TEST_F(DMarkerTest, WithoutDragNothingMoves) {
  // With dragging off, a press and release change nothing and post nothing.
  marker_.EnableDrag(false);
  marker_.SetValue(2);
  QTest::mousePress(&marker_, Qt::LeftButton, {}, QPoint(80, 5));
  QTest::mouseRelease(&marker_, Qt::LeftButton, {}, QPoint(80, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(marker_.GetValue(), 2);
  EXPECT_TRUE(parent_.messages.empty());
}

TEST_F(DMarkerTest, TheChosenValueComesAsASignal) {
  // valueChosen fires once, on release, with 9. Setting the value property does not emit it.
  QSignalSpy chosen(&marker_, &CDMarker::valueChosen);
  Drag(2, 55);
  EXPECT_TRUE(marker_.property("dragging").toBool());
  EXPECT_EQ(chosen.count(), 0) << "nothing while dragging";
  QTest::mouseRelease(&marker_, Qt::LeftButton, {}, QPoint(95, 5));
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 9);
  marker_.setProperty("value", 3);
  EXPECT_EQ(marker_.GetValue(), 3);
  EXPECT_EQ(chosen.count(), 1);
}

}  // namespace
}  // namespace qm27
