/*
 * A stepped marker strip that shows a background image across the widget and reveals a fill image
 * from the left in proportion to the value. track_ is the geometry given to Create, in parent
 * coordinates, and mouse x values are mapped into those same coordinates before conversion. When
 * dragEnabled_ is set, a left press captures the mouse and each move updates the value under the
 * cursor. The release posts kMsgMarkerValue with the value and id to the parent, then emits
 * valueChosen.
 */
#include "qm27/controls/d_marker.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qm27 {

int MarkerValueAt(int x, int trackLeft, int trackRight, int minimum, int maximum) {
  const int width = trackRight - trackLeft;
  if (width <= 0 || maximum < minimum) return minimum;
  x = std::max(x, trackLeft);
  const long long steps = static_cast<long long>(maximum) - minimum + 1;
  const long long value = minimum + steps * (x - trackLeft) / width;
  return static_cast<int>(std::clamp<long long>(value, minimum, maximum));
}

// The fill covers the value's own step, inclusive. Example: value 5 in 0..9 on 100 px gives
// (5+1)*100/10 = 60, and even the minimum shows one step of fill.
int MarkerFillWidth(int value, int trackLeft, int trackRight, int minimum, int maximum) {
  const long long steps = static_cast<long long>(maximum) - minimum + 1;
  if (steps <= 0) return 0;
  return static_cast<int>((static_cast<long long>(value) - minimum + 1) * (trackRight - trackLeft) / steps);
}

CDMarker::CDMarker(QWidget* parent) : Window(parent) { setFocusPolicy(Qt::TabFocus); }

void CDMarker::Create(const QRect& rect, int id) {
  id_ = id;
  track_ = rect;
  minimum_ = 0;
  maximum_ = 10;
  value_ = 0;
  setGeometry(rect);
  show();
}

void CDMarker::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  SetValue(value_);
}

void CDMarker::SetValue(int value) {
  // Out-of-range values fall back to the minimum rather than being clamped.
  if (value < minimum_ || value > maximum_) value = minimum_;
  if (value == value_) return;
  value_ = value;
  repaint();
}

void CDMarker::SetImages(const QRect& rect, const QImage* background, const QImage* fill) {
  auto cut = [&rect](const QImage* full) {
    return full && !full->isNull() ? QPixmap::fromImage(full->copy(rect)) : QPixmap();
  };
  background_ = cut(background);
  fill_ = cut(fill);
  update();
}

void CDMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_.isNull()) painter.drawPixmap(rect(), background_);
  if (fill_.isNull()) return;
  const int fillWidth = std::clamp(
      MarkerFillWidth(value_, track_.left(), track_.left() + track_.width(), minimum_, maximum_), 0, width());
  painter.drawPixmap(QRect(0, 0, fillWidth, height()), fill_, QRect(0, 0, fillWidth, height()));
}

int CDMarker::ValueUnder(const QMouseEvent* event) const {
  const QPoint pos = event->position().toPoint();
  // Matches the parent-coordinate track_. Without a parent, the track's left edge is added so that
  // the local x lands in the same frame.
  const int x = parentWidget() ? mapToParent(pos).x() : pos.x() + track_.left();
  return MarkerValueAt(x, track_.left(), track_.left() + track_.width(), minimum_, maximum_);
}

void CDMarker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragEnabled_) return;
  win::SetCapture(this);
  dragging_ = true;
}

void CDMarker::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int value = ValueUnder(event);
  if (value == value_) return;
  value_ = value;
  update();
}

void CDMarker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  // The final value comes from the release point, not from the last move.
  value_ = ValueUnder(event);
  win::PostMessage(parentWidget(), kMsgMarkerValue, static_cast<WParam>(value_), id_);
  win::ReleaseCapture(this);
  update();
  emit valueChosen(value_);
}

}  // namespace qm27
