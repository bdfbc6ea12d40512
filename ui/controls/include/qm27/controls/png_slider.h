// CPngHSliderBar and its thumb CPngHSlider: a horizontal slider drawn from
// skin pictures.
//
// The bar shows a piece of the window's picture as its track; the thumb is a
// picture of its own, shaped by leaving out every pixel of its top-left
// pixel's colour. Dragging moves the thumb freely; on release the position
// is computed from where the pointer is on the track and posted to the
// bar's parent as kMsgSliderPosition (position, bar handle). A click on the
// bar beside the thumb jumps there the same way.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include "qm27/qtwin/qtwin.h"

namespace qm27 {

// The slider position under pointer x (parent coordinates) on a track from
// trackLeft to trackRight, rounded to the nearest position with halves
// going down, within minimum..maximum. An empty track gives the minimum.
int SliderPositionAt(int x, int trackLeft, int trackRight, int minimum, int maximum);

class CPngHSlider : public win::Window<QWidget> {
  Q_OBJECT

 public:
  explicit CPngHSlider(QWidget* bar);

  bool SetPicture(const QImage& picture);
  QSize PictureSize() const { return picture_.size(); }
  void SetRange(int minimum, int maximum);
  // Out-of-range positions show the minimum.
  void SetPos(int pos);
  int GetPos() const { return pos_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  void SetTrack(int left, int right);
  void SetAlignment(int alignment);
  void EnableDrag(bool enable) { dragEnabled_ = enable; }
  bool IsDragging() const { return dragging_; }

  QSize sizeHint() const override { return picture_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PlaceAtPos();

  QPixmap picture_;
  int minimum_ = 0;
  int maximum_ = 10;
  int pos_ = 0;
  int trackLeft_ = 0;
  int trackRight_ = 0;
  int alignment_ = 0;
  bool dragging_ = false;
  QPoint dragStart_;
  bool dragEnabled_ = true;
};

class CPngHSliderBar : public win::Window<QWidget> {
  Q_OBJECT
  Q_PROPERTY(int pos READ GetPos WRITE SetPos)
  Q_PROPERTY(bool enabledForInput READ IsEnabledForInput WRITE Enable)

 public:
  explicit CPngHSliderBar(QWidget* parent = nullptr);

  // Places the bar at `rect` (parent coordinates) and makes its thumb from
  // the picture file. False when the picture cannot be decoded (the bar is
  // still placed, without a thumb picture).
  bool Create(const QString& thumbPicturePath, const QRect& rect, int id);
  bool CreateWithPicture(const QImage& thumbPicture, const QRect& rect, int id);
  int Id() const { return id_; }

  // The track's ends are the rectangle's left and right edges (parent coordinates).
  void SetTrack(const QRect& rect);
  void SetRange(int minimum, int maximum);
  void SetThumbAlignment(int alignment);
  void SetPos(int pos);
  int GetPos() const { return thumb_->GetPos(); }
  // Cuts the bar's picture out of the window's full picture at `rect`.
  void SetBackground(const QRect& rect, const QImage* full);
  void Enable(bool enable);
  bool IsEnabledForInput() const { return !disabled_; }
  CPngHSlider* Thumb() const { return thumb_; }

 signals:
  // The user put the slider at `pos`, by a drag or a click beside the thumb;
  // sent as the message to the parent is posted.
  void positionChosen(int pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  CPngHSlider* thumb_;
  QPixmap background_;
  QRect track_;
  int id_ = 0;
  bool disabled_ = false;
};

}  // namespace qm27
