// CDMarker: a slider with a fixed number of steps, drawn as a fill over a
// background, both cut from the window's pictures. The value follows the
// pointer while the left button is held and is posted to the parent on
// release as kMsgMarkerValue (value, control identifier).
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "qm27/qtwin/qtwin.h"

namespace qm27 {

// The marker value under pointer x on a track from left to right: the track
// is split into maximum - minimum + 1 equal steps; left of the track is the
// minimum, right of it the maximum. An empty track gives the minimum.
int MarkerValueAt(int x, int trackLeft, int trackRight, int minimum, int maximum);
// Width of the fill for value: one step already at the minimum.
int MarkerFillWidth(int value, int trackLeft, int trackRight, int minimum, int maximum);

class CDMarker : public win::Window<QWidget> {
  Q_OBJECT
  Q_PROPERTY(int value READ GetValue WRITE SetValue)
  Q_PROPERTY(bool dragging READ IsDragging)

 public:
  explicit CDMarker(QWidget* parent = nullptr);

  // Places the marker at `rect` (parent coordinates, also its track) with
  // range 0..10 and value 0.
  void Create(const QRect& rect, int id);
  int Id() const { return id_; }

  void SetRange(int minimum, int maximum);
  // Values outside the range show the minimum.
  void SetValue(int value);
  int GetValue() const { return value_; }
  // Cuts background and fill out of the window's full pictures at `rect`.
  void SetImages(const QRect& rect, const QImage* background, const QImage* fill);
  void EnableDrag(bool enable) { dragEnabled_ = enable; }
  bool IsDragging() const { return dragging_; }

  QSize sizeHint() const override { return background_.size(); }

 signals:
  // The user let go at `value`; sent as the message to the parent is posted.
  void valueChosen(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int ValueUnder(const QMouseEvent* event) const;

  QRect track_;  // parent coordinates
  int id_ = 0;
  int minimum_ = 0;
  int maximum_ = 10;
  int value_ = 0;
  bool dragEnabled_ = true;
  bool dragging_ = false;
  QPixmap background_;
  QPixmap fill_;
};

}  // namespace qm27
