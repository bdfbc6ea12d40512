/*
 * A horizontal slider made of a bar widget with a background image and a child thumb whose window
 * is shaped to its picture. The thumb holds the range and position, and the bar forwards SetRange
 * and SetPos to it. The thumb's x is derived from the position across the bar's width minus the
 * thumb's width. A dragged thumb moves freely, then on release snaps to the position computed by
 * SliderPositionAt and posts kMsgSliderPosition to the bar. The bar's OnMessage reposts that to
 * its own parent with its handle and emits positionChosen. A click on the bar sets the position
 * the same way, and track coordinates are in the bar's parent coordinates.
 */
#include "qm27/controls/png_slider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "qm27/controls/window_shape.h"

namespace qm27 {

int SliderPositionAt(int x, int trackLeft, int trackRight, int minimum, int maximum) {
  if (trackRight == trackLeft || maximum < minimum) return minimum;
  // Single precision on purpose: positions land exactly where the skins
  // were drawn for.
  const float value = static_cast<float>(minimum) + static_cast<float>(maximum - minimum) /
                                                        static_cast<float>(trackRight - trackLeft) *
                                                        static_cast<float>(x - trackLeft);
  int pos = static_cast<int>(value);
  if (value - static_cast<float>(pos) > 0.5f) ++pos;
  return std::clamp(pos, minimum, maximum);
}

CPngHSlider::CPngHSlider(QWidget* bar) : Window(bar) {}

bool CPngHSlider::SetPicture(const QImage& picture) {
  if (picture.isNull()) return false;
  picture_ = QPixmap::fromImage(picture);
  resize(picture.size());
  win::ApplyWindowShape(this, ThumbShape(picture));
  PlaceAtPos();
  return true;
}

void CPngHSlider::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  SetPos(pos_);
}

void CPngHSlider::SetPos(int pos) {
  // Out-of-range positions fall back to the minimum.
  pos_ = (pos < minimum_ || pos > maximum_) ? minimum_ : pos;
  PlaceAtPos();
}

void CPngHSlider::SetTrack(int left, int right) {
  trackLeft_ = left;
  trackRight_ = right;
}

void CPngHSlider::SetAlignment(int alignment) {
  alignment_ = alignment;
  PlaceAtPos();
}

void CPngHSlider::PlaceAtPos() {
  QWidget* bar = parentWidget();
  if (!bar) return;
  const int span = maximum_ - minimum_;
  // Example: a 200 px bar, a 20 px thumb, range 0..10 and pos 5 give 180*5/10 = 90.
  const int x = span > 0 ? (bar->width() - width()) * (pos_ - minimum_) / span : 0;
  // Alignment 1 puts the thumb at the bottom of the bar; any other value puts it at the top.
  const int y = alignment_ == 1 ? bar->height() - height() : 0;
  move(x, y);
}

void CPngHSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void CPngHSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragEnabled_) return;
  win::SetCapture(this);
  dragging_ = true;
  dragStart_ = event->position().toPoint();
}

void CPngHSlider::mouseMoveEvent(QMouseEvent* event) {
  QWidget* bar = parentWidget();
  if (!dragging_ || !bar) return;
  const int dx = event->position().toPoint().x() - dragStart_.x();
  // dx is measured against the press point in thumb coordinates, so the grabbed spot stays under
  // the cursor while the thumb stays inside the bar.
  move(std::clamp(x() + dx, 0, std::max(0, bar->width() - width())), y());
}

void CPngHSlider::mouseReleaseEvent(QMouseEvent* event) {
  QWidget* bar = parentWidget();
  if (event->button() != Qt::LeftButton || !dragging_ || !bar) return;
  dragging_ = false;
  win::ReleaseCapture(this);
  const QPoint inBar = mapToParent(event->position().toPoint());
  // Maps the release point into the bar's parent coordinates, where the track lies.
  const int x = bar->parentWidget() ? bar->mapToParent(inBar).x() : inBar.x();
  SetPos(SliderPositionAt(x, trackLeft_, trackRight_, minimum_, maximum_));
  win::PostMessage(bar, kMsgSliderPosition, static_cast<WParam>(pos_), 0);
}

CPngHSliderBar::CPngHSliderBar(QWidget* parent) : Window(parent), thumb_(new CPngHSlider(this)) {}

bool CPngHSliderBar::Create(const QString& thumbPicturePath, const QRect& rect, int id) {
  return CreateWithPicture(QImage(thumbPicturePath), rect, id);
}

bool CPngHSliderBar::CreateWithPicture(const QImage& thumbPicture, const QRect& rect, int id) {
  id_ = id;
  setGeometry(rect);
  // Each Create resets the range to 0..10 and the position to 0. The return value only reports
  // whether the thumb picture was usable; the widgets are shown either way.
  SetRange(0, 10);
  const bool ok = thumb_->SetPicture(thumbPicture);
  thumb_->show();
  SetPos(0);
  show();
  return ok;
}

void CPngHSliderBar::SetTrack(const QRect& rect) {
  track_ = rect;
  // The right end is left+width, one past the last pixel.
  thumb_->SetTrack(rect.left(), rect.left() + rect.width());
}

void CPngHSliderBar::SetRange(int minimum, int maximum) { thumb_->SetRange(minimum, maximum); }

void CPngHSliderBar::SetThumbAlignment(int alignment) { thumb_->SetAlignment(alignment); }

void CPngHSliderBar::SetPos(int pos) { thumb_->SetPos(pos); }

void CPngHSliderBar::SetBackground(const QRect& rect, const QImage* full) {
  background_ = full && !full->isNull() ? QPixmap::fromImage(full->copy(rect)) : QPixmap();
  update();
}

void CPngHSliderBar::Enable(bool enable) {
  disabled_ = !enable;
  // Disabling blocks both bar clicks and thumb drags.
  thumb_->EnableDrag(enable);
}

void CPngHSliderBar::paintEvent(QPaintEvent*) {
  if (background_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(rect(), background_);
}

// Re-places the thumb because its x depends on the bar's width.
void CPngHSliderBar::resizeEvent(QResizeEvent*) { thumb_->SetPos(thumb_->GetPos()); }

void CPngHSliderBar::mousePressEvent(QMouseEvent* event) {
  // Taken so that the release comes back here.
  event->setAccepted(event->button() == Qt::LeftButton && !disabled_);
}

void CPngHSliderBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || disabled_) return;
  const QPoint pos = event->position().toPoint();
  const int x = parentWidget() ? mapToParent(pos).x() : pos.x();
  SetPos(SliderPositionAt(x, track_.left(), track_.left() + track_.width(), thumb_->Minimum(),
                          thumb_->Maximum()));
  win::PostMessage(parentWidget(), kMsgSliderPosition, static_cast<WParam>(GetPos()), win::HandleOf(this));
  emit positionChosen(GetPos());
}

MessageResult CPngHSliderBar::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kMsgSliderPosition) {
    // Reposts with the bar's handle as lParam and the thumb's position as wParam.
    win::PostMessage(parentWidget(), kMsgSliderPosition, wParam, win::HandleOf(this));
    emit positionChosen(static_cast<int>(wParam));
    return 0;
  }
  return Window::OnMessage(message, wParam, lParam);
}

}  // namespace qm27
