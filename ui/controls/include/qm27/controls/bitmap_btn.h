// CBitmapBtn: a push button drawn from skin pictures.
//
// Each state (normal, hover, pressed or checked, disabled) has its own
// picture, usually cut out of the window's full-size state pictures at the
// button's rectangle. A click is reported to the parent window as a command
// message carrying the button's identifier and handle: sent at once for a
// push button, posted in toggle mode after the checked state flipped.
//
// The state is Qt's own: `checked` is QAbstractButton's checked state (a
// push button keeps it too, shown as pressed, but a click never flips it),
// and `toggled`, `clicked` and `hoverChanged` are there for code that
// connects to signals rather than reading messages.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "qm27/qtwin/qtwin.h"

namespace qm27 {

class CBitmapBtn : public win::Window<QAbstractButton> {
  Q_OBJECT
  Q_PROPERTY(bool toggleMode READ ToggleMode WRITE SetToggleMode)
  Q_PROPERTY(bool pressFeedback READ PressFeedback WRITE SetPressFeedback)
  Q_PROPERTY(bool hovered READ IsHover NOTIFY hoverChanged)
  Q_PROPERTY(bool isDefault READ IsDefault WRITE SetDefault)
  Q_PROPERTY(QString caption READ Caption)

 public:
  enum CaptionAlignment { kCentred = 0, kLeft = 2, kRotated270 = 3 };

  explicit CBitmapBtn(QWidget* parent = nullptr, int id = 0);

  // Places the button at `rect` (parent coordinates) with identifier `id`.
  void Create(const QRect& rect, int id);
  int Id() const { return id_; }

  // Cuts each state's picture out of the full pictures at `rect`; a null or
  // empty source leaves that state without a picture. A disabled piece equal
  // to the normal one is shown greyed.
  void SetImages(const QRect& rect, const QImage* normal, const QImage* over, const QImage* down,
                 const QImage* disabled);
  // Decodes the four state pictures from files; true when the normal one loaded.
  bool LoadImages(const QString& normal, const QString& over, const QString& down, const QString& disabled);
  bool PicturesFromFiles() const { return picturesFromFiles_; }

  // Changes the checked state only while the button is enabled.
  void SetCheck(int checked);
  int GetCheck() const { return isChecked() ? 1 : 0; }
  // In toggle mode a click flips the checked state; otherwise it leaves it.
  void SetToggleMode(bool toggle);
  bool ToggleMode() const { return toggleMode_; }
  // The dialog's default button: Enter clicks it. No change of look.
  void SetDefault(bool isDefault) { default_ = isDefault; }
  bool IsDefault() const { return default_; }

  // Whether the hover and pressed pictures answer the mouse (the default).
  // Without it the button shows only its checked state: the normal picture,
  // or the down picture while checked.
  void SetPressFeedback(bool feedback);
  bool PressFeedback() const { return pressFeedback_; }
  // The same with the two switches the pages set: feedback only while both are on.
  void SetPressedLook(bool first, bool second) { SetPressFeedback(first && second); }

  void SetCaption(const QString& text, int xOffset = 0, int alignment = kCentred);
  QString Caption() const { return caption_; }
  // Draws the caption centred in `rect` (button coordinates) with an ellipsis.
  void SetCaptionRect(const QRect& rect);
  void SetFontHeight(int pixels);
  void SetTextColors(QColor normal, QColor highlighted);
  void SetToolTipText(const QString& text);

  bool IsHover() const { return hover_; }
  QSize sizeHint() const override;

 signals:
  void hoverChanged(bool hovered);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void nextCheckState() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  enum class Face { kNormal, kOver, kDown, kDisabled };

  void SetFaces(const QImage& normal, const QImage& over, const QImage& down, const QImage& disabled);
  Face CurrentFace() const;
  void PaintCaption(QPainter& painter, bool highlighted) const;
  void SetHover(bool hover);
  void OnClicked();

  int id_ = 0;
  bool toggleMode_ = false;
  bool default_ = false;
  bool hover_ = false;
  QPixmap normal_, over_, down_, disabled_;
  bool picturesFromFiles_ = false;
  QString caption_;
  QRect captionRect_;
  bool captionRectSet_ = false;
  QColor textColor_{255, 255, 255};
  QColor highlightTextColor_{255, 255, 255};
  int fontHeight_ = 12;
  int captionOffset_ = 0;
  int alignment_ = kCentred;
  bool pressFeedback_ = true;
};

}  // namespace qm27
