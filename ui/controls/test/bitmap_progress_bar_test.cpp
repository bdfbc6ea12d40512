/*
 * Tests the progress bar: the fill-width function, position clamping when the position or the
 * range changes, drawing the left part of the fill over the background, and the pos property.
 */
#include "qm27/controls/bitmap_progress_bar.h"

#include <gtest/gtest.h>

#include "fixture_skin.h"

namespace qm27 {
namespace {

const QRect kRect(20, 150, 200, 10);

TEST(ProgressFill, WidthFollowsThePosition) {
  // Each expected width grows linearly with the position: (15 - 10) * 200 / (20 - 10) = 100. An
  // empty range gives 0.
  EXPECT_EQ(ProgressFillWidth(0, 0, 100, 200), 0);
  EXPECT_EQ(ProgressFillWidth(89, 0, 100, 200), 178);
  EXPECT_EQ(ProgressFillWidth(100, 0, 100, 200), 200);
  EXPECT_EQ(ProgressFillWidth(15, 10, 20, 200), 100);
  EXPECT_EQ(ProgressFillWidth(5, 5, 5, 200), 0) << "empty range";
}

TEST(BitmapProgressBar, PositionIsClampedToTheRange) {
  QWidget parent;
  CBitmapProgressBar bar(&parent);
  bar.SetRange(0, 100);
  struct Case {
    int set, expected;
  };
  // Positions past either end are held at that end.
  for (const Case c : {Case{50, 50}, Case{101, 100}, Case{-1, 0}, Case{100, 100}, Case{0, 0}}) {
    bar.SetPos(c.set);
    EXPECT_EQ(bar.GetPos(), c.expected) << c.set;
  }
  bar.SetPos(80);
  bar.SetRange(0, 50);
  EXPECT_EQ(bar.GetPos(), 50) << "a narrower range clamps the position";
}

TEST(BitmapProgressBar, DrawsTheLeftPartOfTheFill) {
  QWidget parent;
  CBitmapProgressBar bar(&parent);
  bar.setGeometry(kRect);
  const QImage background = test::CodedPicture(test::kNormalBlue);
  const QImage fill = test::CodedPicture(test::kDownBlue);
  bar.SetImages(kRect, &background, &fill);
  bar.SetRange(0, 100);
  bar.SetPos(25);  // 50 of 200 pixels
  const QImage shown = bar.grab().toImage();
  // Column 49 is the last pixel of fill and column 50 is background, both still cut at the
  // rectangle's place.
  EXPECT_EQ(shown.pixel(49, 4), test::CodedPixel(kRect.x() + 49, kRect.y() + 4, test::kDownBlue));
  EXPECT_EQ(shown.pixel(50, 4), test::CodedPixel(kRect.x() + 50, kRect.y() + 4, test::kNormalBlue));
  bar.SetPos(0);
  EXPECT_EQ(qBlue(bar.grab().toImage().pixel(0, 4)), test::kNormalBlue);
}

TEST(BitmapProgressBar, PositionIsAProperty) {
  QWidget parent;
  CBitmapProgressBar bar(&parent);
  bar.SetRange(0, 100);
  bar.setProperty("pos", 140);
  EXPECT_EQ(bar.GetPos(), 100) << "clamped like SetPos";
  EXPECT_EQ(bar.property("pos").toInt(), 100);
}

}  // namespace
}  // namespace qm27
