/*
 * Paints a horizontal progress bar from two skin images cut to the same rectangle: the background
 * is stretched over the whole widget, and the fill image is shown from the left edge up to a width
 * worked out from the position. SetRange re-clamps the held position through SetPos, which
 * repaints at once only when the clamped value changes. SetImages only schedules a paint.
 */
#include "qm27/controls/bitmap_progress_bar.h"

#include <QPainter>

#include <algorithm>

namespace qm27 {

// Maps pos linearly onto 0..width, using 64-bit arithmetic so the product cannot overflow. An
// empty or inverted range gives 0. Example: pos 30 in 0..100 over 200 px gives 30*200/100 = 60.
int ProgressFillWidth(int pos, int minimum, int maximum, int width) {
  if (maximum <= minimum) return 0;
  pos = std::clamp(pos, minimum, maximum);
  return static_cast<int>((static_cast<long long>(pos) - minimum) * width /
                          (static_cast<long long>(maximum) - minimum));
}

CBitmapProgressBar::CBitmapProgressBar(QWidget* parent) : Window(parent) {
  // The whole bar is painted every time; Qt's backing store already gives
  // the flicker-free single copy to the screen.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBitmapProgressBar::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  SetPos(pos_);
}

void CBitmapProgressBar::SetPos(int pos) {
  // With an inverted range the position is pinned to the minimum.
  pos = maximum_ >= minimum_ ? std::clamp(pos, minimum_, maximum_) : minimum_;
  if (pos == pos_) return;
  pos_ = pos;
  repaint();
}

void CBitmapProgressBar::SetImages(const QRect& rect, const QImage* background, const QImage* fill) {
  auto cut = [&rect](const QImage* full) {
    return full && !full->isNull() ? QPixmap::fromImage(full->copy(rect)) : QPixmap();
  };
  background_ = cut(background);
  fill_ = cut(fill);
  update();
}

void CBitmapProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (background_.isNull())
    painter.fillRect(rect(), palette().window());
  else
    painter.drawPixmap(rect(), background_);
  const int fillWidth = ProgressFillWidth(pos_, minimum_, maximum_, width());
  // Source and target rectangles are equal, so the fill is cropped and never scaled, unlike the
  // background.
  if (!fill_.isNull() && fillWidth > 0)
    painter.drawPixmap(QRect(0, 0, fillWidth, height()), fill_, QRect(0, 0, fillWidth, height()));
}

}  // namespace qm27
