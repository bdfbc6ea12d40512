// CBitmapProgressBar: a progress bar drawn as the left part of a fill
// picture over a background picture, both cut from the window's pictures.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "qm27/qtwin/qtwin.h"

namespace qm27 {

// Width of the fill for pos within minimum..maximum over `width` pixels;
// an empty range shows no fill.
int ProgressFillWidth(int pos, int minimum, int maximum, int width);

class CBitmapProgressBar : public win::Window<QWidget> {
  Q_OBJECT
  Q_PROPERTY(int pos READ GetPos WRITE SetPos)

 public:
  explicit CBitmapProgressBar(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  // Clamps to the range and redraws at once.
  void SetPos(int pos);
  int GetPos() const { return pos_; }
  // Cuts background and fill out of the window's full pictures at `rect`.
  void SetImages(const QRect& rect, const QImage* background, const QImage* fill);

  QSize sizeHint() const override { return background_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int minimum_ = 0;
  int maximum_ = 10;
  int pos_ = 0;
  QPixmap background_;
  QPixmap fill_;
};

}  // namespace qm27
