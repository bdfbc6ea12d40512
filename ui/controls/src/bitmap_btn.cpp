#include "qm27/controls/bitmap_btn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "caption_font.h"

namespace qm27 {
namespace {

QImage Cut(const QImage* full, const QRect& rect) {
  if (!full || full->isNull()) return {};
  return full->copy(rect);
}

QPixmap ToPixmap(const QImage& image) { return image.isNull() ? QPixmap() : QPixmap::fromImage(image); }

// The normal face greyed at half its contrast around its own mean, with its
// transparency kept, so a button without a disabled picture of its own
// still looks unavailable without standing out from the window behind it.
QPixmap Dimmed(const QImage& face) {
  QImage image = face.convertToFormat(QImage::Format_ARGB32);
  long long sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) sum += qGray(row[x]);
  }
  const long long pixels = static_cast<long long>(image.width()) * image.height();
  const int mean = pixels > 0 ? static_cast<int>(sum / pixels) : 0;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = (qGray(row[x]) + mean) / 2;
      row[x] = qRgba(grey, grey, grey, qAlpha(row[x]));
    }
  }
  return QPixmap::fromImage(image);
}

}  // namespace

CBitmapBtn::CBitmapBtn(QWidget* parent, int id) : Window(parent), id_(id) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Checkable in both modes so that a push button can be shown checked;
  // nextCheckState decides whether a click flips it.
  setCheckable(true);
  connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
  connect(this, &QAbstractButton::clicked, this, &CBitmapBtn::OnClicked);
}

void CBitmapBtn::Create(const QRect& rect, int id) {
  id_ = id;
  setGeometry(rect);
  show();
}

void CBitmapBtn::SetImages(const QRect& rect, const QImage* normal, const QImage* over, const QImage* down,
                           const QImage* disabled) {
  SetFaces(Cut(normal, rect), Cut(over, rect), Cut(down, rect), Cut(disabled, rect));
  picturesFromFiles_ = false;
}

bool CBitmapBtn::LoadImages(const QString& normal, const QString& over, const QString& down,
                            const QString& disabled) {
  SetFaces(QImage(normal), QImage(over), QImage(down), QImage(disabled));
  picturesFromFiles_ = true;
  return !normal_.isNull();
}

void CBitmapBtn::SetFaces(const QImage& normal, const QImage& over, const QImage& down,
                          const QImage& disabled) {
  normal_ = ToPixmap(normal);
  over_ = ToPixmap(over);
  down_ = ToPixmap(down);
  // Windows that have no disabled picture pass their normal one instead.
  disabled_ = !normal.isNull() && disabled == normal ? Dimmed(normal) : ToPixmap(disabled);
  update();
}

void CBitmapBtn::SetCheck(int checked) {
  if (isEnabled()) setChecked(checked != 0);
}

void CBitmapBtn::SetToggleMode(bool toggle) { toggleMode_ = toggle; }

void CBitmapBtn::nextCheckState() {
  if (toggleMode_) QAbstractButton::nextCheckState();
}

void CBitmapBtn::SetPressFeedback(bool feedback) {
  if (pressFeedback_ == feedback) return;
  pressFeedback_ = feedback;
  update();
}

void CBitmapBtn::SetCaption(const QString& text, int xOffset, int alignment) {
  if (caption_ == text && captionOffset_ == xOffset && alignment_ == alignment) return;
  caption_ = text;
  captionOffset_ = xOffset;
  alignment_ = alignment;
  update();
}

void CBitmapBtn::SetCaptionRect(const QRect& rect) {
  captionRect_ = rect;
  captionRectSet_ = true;
  update();
}

void CBitmapBtn::SetFontHeight(int pixels) {
  if (fontHeight_ == pixels) return;
  fontHeight_ = pixels;
  update();
}

void CBitmapBtn::SetTextColors(QColor normal, QColor highlighted) {
  textColor_ = normal;
  highlightTextColor_ = highlighted;
  update();
}

void CBitmapBtn::SetToolTipText(const QString& text) { setToolTip(text); }

QSize CBitmapBtn::sizeHint() const {
  return normal_.isNull() ? QSize(16, 16) : normal_.deviceIndependentSize().toSize();
}

CBitmapBtn::Face CBitmapBtn::CurrentFace() const {
  if (!isEnabled()) return Face::kDisabled;
  const bool pressed = pressFeedback_ && isDown();
  if (toggleMode_ ? isChecked() : (isChecked() || pressed)) return Face::kDown;
  if (hover_ && pressFeedback_) return Face::kOver;
  return Face::kNormal;
}

void CBitmapBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Face face = CurrentFace();
  if (face == Face::kDisabled) {
    if (!disabled_.isNull()) painter.drawPixmap(rect(), disabled_);
    return;
  }
  const QPixmap& picture = face == Face::kDown ? down_ : face == Face::kOver ? over_ : normal_;
  if (!picture.isNull()) painter.drawPixmap(0, 0, picture);
  if (!caption_.isEmpty()) PaintCaption(painter, face != Face::kNormal);
}

void CBitmapBtn::PaintCaption(QPainter& painter, bool highlighted) const {
  const QFont font = CaptionFont(fontHeight_);
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(highlighted ? highlightTextColor_ : textColor_);

  if (captionRectSet_) {
    painter.drawText(captionRect_, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(caption_, Qt::ElideRight, captionRect_.width()));
    return;
  }
  const int textWidth = metrics.horizontalAdvance(caption_);
  const int textHeight = metrics.height();
  if (alignment_ == kRotated270) {
    // Reads top to bottom; the glyphs' tops face right, so the line is
    // centred when its top edge lies half a line right of the middle.
    const int x = textHeight / 2 + width() / 2 + captionOffset_;
    const int y = (height() - textWidth) / 2;
    painter.save();
    painter.translate(x, y);
    painter.rotate(90);
    painter.drawText(0, metrics.ascent(), caption_);
    painter.restore();
    return;
  }
  const int x = (alignment_ == kLeft ? 0 : width() / 2 - textWidth / 2) + captionOffset_;
  const int y = (height() - textHeight) / 2 + metrics.ascent();
  painter.drawText(x, y, caption_);
}

void CBitmapBtn::SetHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  update();
  emit hoverChanged(hover);
}

void CBitmapBtn::mouseMoveEvent(QMouseEvent* event) {
  const bool leftHeld = event->buttons() & Qt::LeftButton;
  // A drag that started elsewhere does not light the button up.
  if (leftHeld && !hover_) {
    QAbstractButton::mouseMoveEvent(event);
    event->accept();
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (win::GetCapture() != this) {
    if (QApplication::activeWindow() && parentWidget()) {
      SetHover(true);
      win::SetCapture(this);
    }
  } else if (!rect().contains(pos)) {
    SetHover(false);
    if (!leftHeld) win::ReleaseCapture(this);
  }
  QAbstractButton::mouseMoveEvent(event);
  // Passed on explicitly, once, rather than by Qt's propagation.
  event->accept();
  win::PostMouseMoveToParent(this, pos, event->buttons(), event->modifiers());
}

void CBitmapBtn::mouseReleaseEvent(QMouseEvent* event) {
  // The capture kept through a drag off the button ends with the button.
  if (!rect().contains(event->position().toPoint())) {
    SetHover(false);
    win::ReleaseCapture(this);
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void CBitmapBtn::leaveEvent(QEvent* event) {
  // Without a window-system grab the leave event is the only sign that the
  // pointer went elsewhere.
  SetHover(false);
  if (!(QApplication::mouseButtons() & Qt::LeftButton)) win::ReleaseCapture(this);
  QAbstractButton::leaveEvent(event);
}

void CBitmapBtn::focusOutEvent(QFocusEvent* event) {
  SetHover(false);
  QAbstractButton::focusOutEvent(event);
}

MessageResult CBitmapBtn::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == win::kWmCaptureChanged && hover_) {
    SetHover(false);
    win::ReleaseCapture(this);
    return 0;
  }
  return Window::OnMessage(message, wParam, lParam);
}

// Qt has flipped the checked state of a toggle button by now.
void CBitmapBtn::OnClicked() {
  const WParam command = win::MakeCommandWParam(static_cast<uint16_t>(id_), win::kBnClicked);
  if (toggleMode_) {
    // Posted: the parent reads the new checked state after this click ends.
    win::PostMessage(parentWidget(), kWmCommand, command, win::HandleOf(this));
    return;
  }
  win::SendMessage(parentWidget(), kWmCommand, command, win::HandleOf(this));
}

}  // namespace qm27
