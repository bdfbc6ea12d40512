// Painting the default skin: backgrounds, texts and every control look in
// its four states. Crisp 1 px lines sit on half pixels; fills are flat.
#include "qm27/skingen/skin_paint.h"

#include <QFont>
#include <QLinearGradient>
#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm27::skingen {
namespace {

using namespace palette;

// Every text draw adds this flag, so text longer than its rectangle still paints past the edges
// instead of being cut off.
constexpr int kDefaultTextFlags = Qt::TextDontClip;

// Sizes are set in pixels, so a glyph's height in the picture does not depend on the resolution
// the painter reports.
QFont Font(int pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont font("DejaVu Sans");
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// The colour is taken by value, so the caller's colour keeps its own alpha. Alpha runs from 0
// (clear) to 255 (opaque).
QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// Sets both font and pen, so one call before DrawText is enough. Title, Heading, Body and Brand
// use kText, Secondary and Small use kTextSecondary, and DangerTitle uses kDanger.
void SetStyle(QPainter& p, TextStyle style) {
  switch (style) {
    case TextStyle::Title:
      p.setFont(Font(16, QFont::DemiBold));
      p.setPen(kText);
      break;
    case TextStyle::Heading:
      p.setFont(Font(15, QFont::DemiBold));
      p.setPen(kText);
      break;
    case TextStyle::Body:
      p.setFont(Font(13));
      p.setPen(kText);
      break;
    case TextStyle::Secondary:
      p.setFont(Font(12));
      p.setPen(kTextSecondary);
      break;
    case TextStyle::Small:
      p.setFont(Font(11));
      p.setPen(kTextSecondary);
      break;
    case TextStyle::Brand:
      p.setFont(Font(20, QFont::Bold));
      p.setPen(kText);
      break;
    case TextStyle::DangerTitle:
      p.setFont(Font(15, QFont::DemiBold));
      p.setPen(kDanger);
      break;
  }
}

// align carries the caller's alignment flags. The no-clip flag is OR-ed in here, so callers never
// pass it.
void DrawText(QPainter& p, const QRect& rect, const QString& text, int align) {
  p.drawText(rect, align | kDefaultTextFlags, text);
}

// A rounded face with a crisp 1 px border.
void Face(QPainter& p, const QRectF& rect, const QColor& fill, const QColor& border, qreal radius = 6,
          qreal borderWidth = 1) {
  // save/restore keeps the antialiasing hint, pen and brush from leaking back into the caller's
  // painter.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // Insetting by half the border width keeps the whole stroke inside rect. A 1 px border is
  // centred 0.5 px in, on a half pixel, so it fills exactly one pixel row and stays crisp. A 2 px
  // border moves in by 1.
  const qreal inset = borderWidth / 2;
  // A fully transparent border means no pen at all, so the fill reaches the edge of the inset
  // rectangle.
  p.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, borderWidth));
  p.setBrush(fill);
  p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
  p.restore();
}

// ------------------------------------------------------------- icons

void TabIcon(QPainter& p, const QString& name, const QRectF& box, const QColor& colour) {
  // Only the centre of box is used. Every shape stays within about 10 px of it.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(colour, 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const QPointF c = box.center();
  // Names are compared exactly. Any name other than the three checked falls through to the sliders
  // drawing.
  if (name == "buttons") {
    p.drawRoundedRect(QRectF(c.x() - 6, c.y() - 9, 12, 18), 6, 6);
    p.drawLine(QPointF(c.x(), c.y() - 9), QPointF(c.x(), c.y() - 3));
    p.drawLine(QPointF(c.x() - 6, c.y() - 2), QPointF(c.x() + 6, c.y() - 2));
  } else if (name == "sensitivity") {
    // A crosshair: an outer ring of radius 7, a small ring of radius 2, and four ticks reaching
    // from 5 to 10 px out on each axis, so each tick crosses the outer ring.
    p.drawEllipse(c, 7, 7);
    p.drawEllipse(c, 2, 2);
    p.drawLine(QPointF(c.x(), c.y() - 10), QPointF(c.x(), c.y() - 5));
    p.drawLine(QPointF(c.x(), c.y() + 5), QPointF(c.x(), c.y() + 10));
    p.drawLine(QPointF(c.x() - 10, c.y()), QPointF(c.x() - 5, c.y()));
    p.drawLine(QPointF(c.x() + 5, c.y()), QPointF(c.x() + 10, c.y()));
  } else if (name == "lighting") {
    p.drawEllipse(c, 4, 4);
    // Eight rays at 45° steps, each running from 6.5 to 9.5 px out, leaving a 2.5 px gap beyond
    // the radius-4 sun.
    for (int i = 0; i < 8; ++i) {
      const double a = i * M_PI / 4;
      p.drawLine(QPointF(c.x() + 6.5 * std::cos(a), c.y() + 6.5 * std::sin(a)),
                 QPointF(c.x() + 9.5 * std::cos(a), c.y() + 9.5 * std::sin(a)));
    }
  } else {  // advanced: three sliders
    for (int i = 0; i < 3; ++i) {
      // Three tracks at centre − 6, centre and centre + 6, each 18 px long. The knob offsets −3,
      // +4 and −6 put the knobs at different positions along them.
      const qreal y = c.y() - 6 + i * 6;
      p.drawLine(QPointF(c.x() - 9, y), QPointF(c.x() + 9, y));
      const qreal knob = c.x() + (i == 0 ? -3 : i == 1 ? 4 : -6);
      p.setBrush(colour);
      p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
      p.setBrush(Qt::NoBrush);
    }
  }
  p.restore();
}

// ------------------------------------------------------------- control looks

struct Colours {
  // The colours a button face is drawn with: the fill, the border line and the label text.
  QColor fill, border, text;
  qreal borderWidth = 1;
};

// Any state other than Over and Down takes the normal colours. Any look other than Accent and
// Danger gets the plain button colours.
Colours ButtonColours(Look look, State state) {
  switch (look) {
    case Look::Accent:
      switch (state) {
        // Fill and border share one colour, so an accent button shows no separate outline; only
        // its shade changes with the state.
        case State::Over: return {kAccentHover, kAccentHover, kOnAccent};
        case State::Down: return {kAccentPressed, kAccentPressed, kOnAccent};
        default: return {kAccent, kAccent, kOnAccent};
      }
    case Look::Danger:
      switch (state) {
        // Hover tints the face with the danger colour at alpha 48 of 255, roughly a fifth, over
        // what lies beneath, and keeps the full danger border.
        case State::Over: return {WithAlpha(kDanger, 48), kDanger, kText};
        case State::Down: return {kDanger, kDanger, kText};
        default: return {kFace, kDanger, kDanger};
      }
    default:
      switch (state) {
        case State::Over: return {kFaceHover, kAccentHover, QColor(Qt::white)};
        case State::Down: return {kAccent, kAccent, kOnAccent};
        default: return {kFace, kBorder, kText};
      }
  }
}

void PaintButton(QPainter& p, const Control& c, State state) {
  const Colours col = ButtonColours(c.look, state);
  Face(p, c.rect, col.fill, col.border);
  // The label is DemiBold when pressed or on an accent button; every other case uses normal
  // weight.
  p.setFont(Font(13, state == State::Down || c.look == Look::Accent ? QFont::DemiBold : QFont::Normal));
  p.setPen(col.text);
  DrawText(p, c.rect, c.text, Qt::AlignCenter);
}

void PaintTab(QPainter& p, const Control& c, State state) {
  QColor fill = Qt::transparent, text = kTextSecondary, icon = kTextSecondary;
  if (state == State::Over) {
    fill = kPanel;
    text = kText;
    icon = kText;
  } else if (state == State::Down) {
    fill = kFace;
    text = QColor(Qt::white);
    icon = kAccent;
  }
  // Face is skipped while the fill is transparent, which happens only in the normal state, so a
  // normal tab leaves the background untouched. The transparent border means hovered and pressed
  // tabs have no outline.
  if (fill.alpha()) Face(p, c.rect, fill, Qt::transparent, 6);
  if (state == State::Down) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // A pressed tab gets a 4 px accent bar on its left edge, inset 10 px at top and bottom. For a
    // 48 px tall tab the bar is 28 px tall.
    p.drawRoundedRect(QRectF(c.rect.x(), c.rect.y() + 10, 4, c.rect.height() - 20), 2, 2);
    p.restore();
  }
  // The icon box is 20 × 20, placed 16 px in and 14 px down, so the icon's centre sits 26 px from
  // the tab's left edge and 24 px from its top.
  TabIcon(p, c.icon, QRectF(c.rect.x() + 16, c.rect.y() + 14, 20, 20), icon);
  p.setFont(Font(14, state == State::Down ? QFont::DemiBold : QFont::Normal));
  p.setPen(text);
  // The label starts 48 px in, clearing the icon, which reaches about 10 px either side of its 26
  // px centre.
  DrawText(p, c.rect.adjusted(48, 0, 0, 0), c.text, Qt::AlignLeft | Qt::AlignVCenter);
}

void PaintRadio(QPainter& p, const Control& c, State state) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // QRectF gives the true middle. QRect::center works in integers and lands up to a pixel short on
  // even sizes: for a width of 20 it gives 9 instead of 10.
  const QPointF centre = QRectF(c.rect).center();
  QColor ring = kBorderStrong;
  if (state == State::Over) ring = kAccentHover;
  if (state == State::Down) ring = kAccent;
  p.setPen(QPen(ring, 2));
  p.setBrush(state == State::Over ? kFaceHover : kField);
  p.drawEllipse(centre, 8, 8);
  if (state == State::Down) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // Only the pressed state adds the solid accent dot of radius 4.5 inside the ring.
    p.drawEllipse(centre, 4.5, 4.5);
  }
  p.restore();
}

void PaintLed(QPainter& p, const Control& c, State state) {
  QColor fill = kBorder;
  // Hover shows the accent at alpha 110 of 255, a lighter preview of the chosen colour.
  if (state == State::Over) fill = WithAlpha(kAccent, 110);  // a preview of the choice
  if (state == State::Down) fill = kAccent;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  // A 2 px inset on every side, with a corner radius of half the height, gives fully round ends. A
  // 12 px tall control gives an 8 px bar with radius 4.
  const QRectF bar = QRectF(c.rect).adjusted(2, 2, -2, -2);
  p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
  p.restore();
}

// Like Face without a fill. Insetting by half the pen width keeps the whole stroke inside rect.
void Ring(QPainter& p, const QRectF& rect, const QColor& colour, qreal width, qreal radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(colour, width));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
  p.restore();
}

void PaintSwatch(QPainter& p, const Control& c, State state) {
  // The colour comes from the control itself. The 6 px inset leaves the outer margin free for the
  // hover and pressed rings.
  const QRectF swatch = QRectF(c.rect).adjusted(6, 6, -6, -6);
  Face(p, swatch, c.colour, kBorderStrong, 5);
  // Both rings sit 1 px in from the control's edge, outside the swatch. The pressed ring is
  // thicker (2.5 px against 1.5 px) and drawn in the accent colour.
  if (state == State::Over) Ring(p, QRectF(c.rect).adjusted(1, 1, -1, -1), kTextSecondary, 1.5, 9);
  if (state == State::Down) Ring(p, QRectF(c.rect).adjusted(1, 1, -1, -1), kAccent, 2.5, 9);
}

void PaintCycle(QPainter& p, const Control& c, State state) {
  // A square swatch at the left, 6 px in, with a side equal to the control's height minus 12. A 36
  // px tall control gives a 24 px square.
  const QRectF swatch(c.rect.x() + 6, c.rect.y() + 6, c.rect.height() - 12, c.rect.height() - 12);
  QConicalGradient rainbow(swatch.center(), 90);
  const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red};
  // Seven stops at 0, 1/6, …, 1 split the wheel into six equal 60° steps. The wheel starts and
  // ends on red, so the seam shows no jump.
  for (int i = 0; i < 7; ++i) rainbow.setColorAt(i / 6.0, stops[i]);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kBorderStrong, 1));
  p.setBrush(rainbow);
  // The half-pixel inset keeps the 1 px outline crisp and inside the swatch.
  p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  p.restore();
  if (state == State::Over) Ring(p, QRectF(c.rect).adjusted(1, 1, -1, -1), kTextSecondary, 1.5, 9);
  if (state == State::Down) Ring(p, QRectF(c.rect).adjusted(1, 1, -1, -1), kAccent, 2.5, 9);
  p.setFont(Font(13, state == State::Down ? QFont::DemiBold : QFont::Normal));
  // The text uses kText only in the normal state; hover and pressed use white.
  p.setPen(state == State::Normal ? kText : QColor(Qt::white));
  // The text starts one control height plus 2 px from the left. The swatch ends at height − 6, so
  // this leaves an 8 px gap.
  DrawText(p, c.rect.adjusted(c.rect.height() + 2, 0, 0, 0), c.text, Qt::AlignLeft | Qt::AlignVCenter);
}

void PaintSwitch(QPainter& p, const Control& c, State state) {
  const QRectF track(c.rect.x() + 4, c.rect.center().y() - 8.5, 32, 18);
  QColor trackFill = kBorder, knob = kTextSecondary, text = kText;
  // The knob's centre sits 9 px inside the track's end, the same as the end's radius, so the knob
  // fills the rounded end. Pressed moves it 9 px in from the right end, to left + 23.
  qreal knobX = track.left() + 9;
  if (state == State::Over) {
    trackFill = kBorderStrong;
    knob = kText;
    text = QColor(Qt::white);
  } else if (state == State::Down) {
    trackFill = kAccent;
    knob = QColor(Qt::white);
    knobX = track.right() - 9;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(trackFill);
  // A radius of 9 is half the 18 px height, so both ends are semicircles.
  p.drawRoundedRect(track, 9, 9);
  p.setBrush(knob);
  p.drawEllipse(QPointF(knobX, track.center().y()), 6.5, 6.5);
  p.restore();
  p.setFont(Font(13));
  p.setPen(text);
  // The label starts 44 px in: a 4 px margin, the 32 px track and an 8 px gap.
  DrawText(p, c.rect.adjusted(44, 0, 0, 0), c.text, Qt::AlignLeft | Qt::AlignVCenter);
}

void PaintKeyRow(QPainter& p, const Control& c, State state) {
  // A pressed row gets a 2 px border. Face insets by half the width, so the thicker line still
  // stays inside the row.
  QColor fill = kFace, border = kBorder;
  qreal width = 1;
  if (state == State::Over) {
    fill = kFaceHover;
    border = kAccentHover;
  } else if (state == State::Down) {
    fill = kAccentDark;
    border = kAccent;
    width = 2;
  }
  Face(p, c.rect, fill, border, 6, width);
  // A chevron at the right says a menu opens here.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(
      QPen(state == State::Normal ? kTextSecondary : kText, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The chevron's middle point is 14 px in from the right edge and 1 px below the centre. Its arms
  // span 8 px across and 4 px down, pointing downward.
  const QPointF m(c.rect.right() - 14, c.rect.center().y() + 1);
  p.drawPolyline(
      QPolygonF({QPointF(m.x() - 4, m.y() - 2), QPointF(m.x(), m.y() + 2), QPointF(m.x() + 4, m.y() - 2)}));
  p.restore();
}

void PaintMouseKey(QPainter& p, const Control& c, State state, int index) {
  // Hover and pressed look the same on the mouse buttons; every other state is unlit.
  const bool lit = state == State::Down || state == State::Over;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(lit ? kAccentHover : kBorderStrong, 1.25));
  p.setBrush(lit ? kAccent : kFaceHover);
  // The outline comes from the index alone, in main-window coordinates; c.rect plays no part in
  // where the shape lands.
  const QPainterPath shape = MouseButtonShape(index);
  p.drawPath(shape);
  p.restore();
  // Shapes under 24 px wide, such as the 16 px wheel and side buttons, get 10 px text; wider
  // shapes get 13 px.
  p.setFont(Font(shape.boundingRect().width() < 24 ? 10 : 13, QFont::DemiBold));
  p.setPen(lit ? kOnAccent : kTextSecondary);
  QRectF label = shape.boundingRect();
  // For the left and right buttons, the label is a 40 px band starting 40 px below the shape's
  // top, rather than the whole bounding box, so the text sits toward the front of the shell.
  if (index == 0 || index == 1) label.setTop(label.top() + 40), label.setHeight(40);
  DrawText(p, label.toAlignedRect(), c.text, Qt::AlignCenter);
}

void PaintMarker(QPainter& p, const Control& c, State state) {
  // Steps that grow left to right; the program fills them from the left
  // with the pressed picture's piece.
  const QColor fill = state == State::Down ? kAccent : kBorder;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  // A step count of zero or less falls back to 10 steps.
  const int n = c.steps > 0 ? c.steps : 10;
  const QRectF r = c.rect;
  const qreal tallest = r.height() - 4, lowest = 6;
  for (int i = 0; i < n; ++i) {
    // Each step gets an equal slice of the width, computed in floating point so the slices meet
    // exactly. For a width of 200 and 10 steps, each slice is 20 px and each bar 16 px after the 2
    // px gaps.
    const qreal x0 = r.x() + r.width() * i / n, x1 = r.x() + r.width() * (i + 1) / n;
    // Heights rise evenly from 6 px to height − 4. With n equal to 1, max(1, n − 1) avoids a
    // division by zero, and the single step takes the lowest height. For a 30 px rect and 10
    // steps, step i is 6 + 20·i/9 px tall.
    const qreal h = lowest + (tallest - lowest) * i / std::max(1, n - 1);
    // r.bottom() of this QRectF is y + height, so every step's foot sits 2 px above the bottom
    // edge. The tallest step therefore reaches 2 px below the top edge.
    p.drawRoundedRect(QRectF(x0 + 2, r.bottom() + 1 - 3 - h, x1 - x0 - 4, h), 2, 2);
  }
  p.restore();
}

void PaintSliderBar(QPainter& p, const Control& c) {
  const QRectF r = c.rect;
  const qreal y = r.center().y();
  const qreal left = r.x() + 7, right = r.x() + r.width() - 7;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(kBorder);
  p.drawRoundedRect(QRectF(left, y - 2, right - left, 4), 2, 2);
  // Eleven ticks at each tenth of the track. The middle one (i == 5) is taller (20 px against 12
  // px) and lighter, to mark the centre.
  for (int i = 0; i <= 10; ++i) {
    const qreal x = left + (right - left) * i / 10;
    p.setBrush(i == 5 ? kTextSecondary : kBorderStrong);
    const qreal h = i == 5 ? 20 : 12;
    p.drawRoundedRect(QRectF(x - 1, y - h / 2, 2, h), 1, 1);
  }
  p.restore();
}

void PaintProgress(QPainter& p, const Control& c, State state) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  if (state == State::Down) {
    // The gradient runs from the QRect's top-left corner to its top-right corner, which is one
    // pixel short of the right edge, so the last column is padded with the end colour.
    QLinearGradient g(c.rect.topLeft(), c.rect.topRight());
    g.setColorAt(0, kAccentPressed);
    g.setColorAt(1, kAccentHover);
    p.setBrush(g);
  } else {
    p.setBrush(kBorder);
  }
  // A corner radius of half the height gives round ends.
  p.drawRoundedRect(QRectF(c.rect), c.rect.height() / 2.0, c.rect.height() / 2.0);
  p.restore();
}

void PaintLabel(QPainter& p, const Control& c) {
  p.setFont(Font(13));
  p.setPen(kText);
  DrawText(p, c.rect, c.text, Qt::AlignLeft | Qt::AlignVCenter);
}

// index counts MouseKey controls only and selects which mouse button shape is drawn. The Edit,
// List and OwnImages looks draw nothing here.
void PaintControl(QPainter& p, const Control& c, State state, int index) {
  switch (c.look) {
    case Look::Button:
    case Look::Accent:
    case Look::Danger: PaintButton(p, c, state); break;
    case Look::Tab: PaintTab(p, c, state); break;
    case Look::Radio: PaintRadio(p, c, state); break;
    case Look::Led: PaintLed(p, c, state); break;
    case Look::Swatch: PaintSwatch(p, c, state); break;
    case Look::Cycle: PaintCycle(p, c, state); break;
    case Look::Switch: PaintSwitch(p, c, state); break;
    case Look::KeyRow: PaintKeyRow(p, c, state); break;
    case Look::MouseKey: PaintMouseKey(p, c, state, index); break;
    case Look::Label: PaintLabel(p, c); break;
    case Look::Marker: PaintMarker(p, c, state); break;
    case Look::SliderBar: PaintSliderBar(p, c); break;
    case Look::Progress: PaintProgress(p, c, state); break;
    case Look::Edit:
    case Look::List:
    case Look::OwnImages: break;  // the program's own controls or pictures cover these
  }
}

// ------------------------------------------------------------- backgrounds

QSize PictureSize(const Window& w) {
  // Dialog pictures take the dialog's own size. Every other frame is painted at the full
  // main-window size, with a page filled only at its own rect.
  return w.frame == Frame::Dialog ? w.rect.size() : QSize(kMainWidth, kMainHeight);
}

QImage NewImage(QSize size, const QColor& fill) {
  // Every picture starts fully opaque in the given colour. Most callers convert to RGB32 at the
  // end.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

void PaintMainChrome(QPainter& p) {
  p.save();
  // Fills the content area right of the 200 px sidebar, between the 56 px header and the 64 px
  // footer.
  p.fillRect(QRect(200, 56, kMainWidth - 200, kMainHeight - 56 - 64), kPanel);
  p.setPen(kBorder);
  // The .5 offsets make each 1 px line fill exactly one pixel row or column: row 55 under the
  // header, column 199 beside the sidebar, and the first footer row. For a window height of 600,
  // the footer line falls on row 536.
  p.drawLine(QPointF(0, 55.5), QPointF(kMainWidth, 55.5));
  p.drawLine(QPointF(199.5, 56), QPointF(199.5, kMainHeight - 64));
  p.drawLine(QPointF(0, kMainHeight - 64 + 0.5), QPointF(kMainWidth, kMainHeight - 64 + 0.5));
  // Brand mark: an accent chevron.
  p.setRenderHint(QPainter::Antialiasing, true);
  // Antialiasing is switched on only after the straight lines, which sit on exact pixels without
  // it. The mark is a downward triangle 22 px wide and 24 px tall. The smaller window-coloured
  // triangle drawn after it cuts a notch, so the order matters.
  QPainterPath mark;
  mark.moveTo(18, 16);
  mark.lineTo(40, 16);
  mark.lineTo(29, 40);
  mark.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawPath(mark);
  p.setBrush(kWindow);
  QPainterPath notch;
  notch.moveTo(25, 20);
  notch.lineTo(33, 20);
  notch.lineTo(29, 29);
  notch.closeSubpath();
  p.drawPath(notch);
  // Outline of the window, inside the shape its mask cuts.
  p.setPen(QPen(kBorderStrong, 1));
  p.setBrush(Qt::NoBrush);
  // Radius 12 matches the main mask, and the 0.5 inset keeps the 1 px line crisp and inside the
  // kept pixels.
  p.drawRoundedRect(QRectF(0.5, 0.5, kMainWidth - 1, kMainHeight - 1), 12, 12);
  p.restore();
}

void PaintDialogChrome(QPainter& p, const Window& w) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kBorderStrong, 1));
  p.setBrush(kPanel);
  // Radius 10 matches the radius PaintMask uses for every frame other than the main one.
  p.drawRoundedRect(QRectF(0.5, 0.5, w.rect.width() - 1, w.rect.height() - 1), 10, 10);
  p.restore();
}

// The rounded shape of a window, as its mask cuts it.
QPainterPath WindowShape(QSize size, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
  return path;
}

QImage PaintMask(const Window& w) {
  const QSize size = PictureSize(w);
  const QPainterPath shape = WindowShape(size, w.frame == Frame::Main ? 12 : 10);
  // Two colours: black keeps a pixel, magenta cuts it away.
  QImage mask(size, QImage::Format_Indexed8);
  // Indexed 8-bit: index 0 is black and index 1 is magenta, so fill and setPixel take indexes, not
  // colours.
  mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 255)});
  mask.fill(0);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (!shape.contains(QPointF(x + 0.5, y + 0.5))) mask.setPixel(x, y, 1);
  return mask;
}

QImage PaintThumb() {
  // The panel-coloured background makes the corners around the rounded thumb blend into the panel
  // once alpha is dropped.
  QImage thumb = NewImage(QSize(14, 28), kPanel);
  QPainter p(&thumb);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kWindow, 1));
  p.setBrush(kText);
  // The rounded body leaves a 1 px panel margin, and its 1 px window-coloured outline lies on half
  // pixels. The 2 px accent grip below runs down the middle at x = 7.
  p.drawRoundedRect(QRectF(1.5, 1.5, 11, 25), 4, 4);
  p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(7, 8), QPointF(7, 20));
  p.end();
  return thumb.convertToFormat(QImage::Format_RGB32);
}

// 16 x 16 list icons on black, which the list draws as transparent; drawn
// without smoothing so no dark fringe shows on the list's white rows.
QImage PaintListIcon(PictureKind kind) {
  // Any shape colour here must not be pure black, since black is the colour the list shows as
  // clear.
  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(Qt::black);
  QPainter p(&icon);
  // Antialiasing stays off because smoothed edge pixels would be blends toward black, and those
  // blends are not cleared.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  // A clock: a dark disc, a white face inset 2 px, and two bars for the hands.
  if (kind == PictureKind::IconDelay) {
    p.setBrush(QColor(0x5B, 0x64, 0x72));
    p.drawEllipse(QRect(1, 1, 13, 13));
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRect(3, 3, 9, 9));
    p.setBrush(QColor(0x5B, 0x64, 0x72));
    p.drawRect(QRect(7, 4, 2, 5));
    p.drawRect(QRect(7, 7, 4, 2));
  } else {
    // Key down and key up are mirrored arrows. Any kind other than delay and key down draws the up
    // arrow.
    const bool down = kind == PictureKind::IconKeyDown;
    p.setBrush(down ? kAccentPressed : QColor(0x3B, 0x82, 0xC4));
    QPolygon arrow;
    if (down)
      arrow << QPoint(6, 2) << QPoint(10, 2) << QPoint(10, 8) << QPoint(13, 8) << QPoint(8, 14)
            << QPoint(3, 8) << QPoint(6, 8);
    else
      arrow << QPoint(8, 1) << QPoint(13, 7) << QPoint(10, 7) << QPoint(10, 13) << QPoint(6, 13)
            << QPoint(6, 7) << QPoint(3, 7);
    p.drawPolygon(arrow);
  }
  p.end();
  return icon;
}

// Record start and stop: pictures of their own at the button's size.
QImage PaintOwnButton(const Control& c, State state) {
  // c.rect supplies only the size here; the button is painted at the origin, hence the local
  // rectangle below.
  QImage image = NewImage(c.rect.size(), kPanel);
  QPainter p(&image);
  // Only the control keyed "KeyStartRecordRect" is drawn as start, and any other key is drawn as
  // stop.
  const bool start = c.key == "KeyStartRecordRect";
  QColor fill = kFace, border = kBorder, text = kText, glyph = kDanger;
  if (!start) {  // shown while recording: stands out
    fill = kDanger;
    border = kDanger;
    glyph = QColor(Qt::white);
    text = QColor(Qt::white);
  }
  // The state colours are applied after the start/stop choice and override it. Pressed gives both
  // buttons the same darkened danger fill.
  if (state == State::Over) {
    fill = start ? kFaceHover : kDanger.lighter(115);
    border = start ? kAccentHover : kDanger.lighter(115);
    text = QColor(Qt::white);
  } else if (state == State::Down) {
    fill = kDanger.darker(125);
    border = fill;
    glyph = QColor(Qt::white);
    text = QColor(Qt::white);
  }
  const QRect local(QPoint(0, 0), c.rect.size());
  Face(p, local, fill, border);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(glyph);
  // The glyph is centred 20 px from the left: a dot of radius 5.5 for start, a 10 px square for
  // stop. The label below starts at 32 px, clear of either glyph.
  const QPointF g(20, local.center().y() + 0.5);
  if (start)
    p.drawEllipse(g, 5.5, 5.5);
  else
    p.drawRoundedRect(QRectF(g.x() - 5, g.y() - 5, 10, 10), 1.5, 1.5);
  p.setFont(Font(13, QFont::DemiBold));
  p.setPen(text);
  DrawText(p, local.adjusted(32, 0, 0, 0), c.text, Qt::AlignLeft | Qt::AlignVCenter);
  p.end();
  return image;
}

}  // namespace

// ------------------------------------------------------------- mouse picture

namespace {
// The mouse, top-down, in main-window coordinates: centred in the mouse
// picture page, nose at the top.
constexpr qreal kMouseCx = 200 + 165;
// The shell's top sits 64 px below the 56 px header, and its centre line, at 365, is 165 px right
// of the 200 px sidebar.
constexpr qreal kMouseTop = 56 + 64;
constexpr qreal kMouseW = 176;
constexpr qreal kMouseH = 360;
// The left and right buttons stop 13 px either side of the centre line, leaving a 26 px channel
// for the wheel and the DPI buttons.
constexpr qreal kChannel = 13;  // half width of the centre channel
}  // namespace

// Six cubic curves, three per side, with the left side mirroring the right about cx. The flanks
// stay near full half-width from about 12% to 55% of the height, pull in to 0.9 × half-width at
// 86%, and close in a rounded tail at t + h.
QPainterPath MouseBodyShape() {
  const qreal cx = kMouseCx, t = kMouseTop, hw = kMouseW / 2, h = kMouseH;
  QPainterPath body;
  body.moveTo(cx, t);
  body.cubicTo(cx + hw * 0.75, t, cx + hw, t + h * 0.12, cx + hw, t + h * 0.35);
  body.cubicTo(cx + hw, t + h * 0.55, cx + hw * 1.02, t + h * 0.72, cx + hw * 0.9, t + h * 0.86);
  body.cubicTo(cx + hw * 0.7, t + h * 1.0, cx + hw * 0.3, t + h, cx, t + h);
  body.cubicTo(cx - hw * 0.3, t + h, cx - hw * 0.7, t + h * 1.0, cx - hw * 0.9, t + h * 0.86);
  body.cubicTo(cx - hw * 1.02, t + h * 0.72, cx - hw, t + h * 0.55, cx - hw, t + h * 0.35);
  body.cubicTo(cx - hw, t + h * 0.12, cx - hw * 0.75, t, cx, t);
  body.closeSubpath();
  return body;
}

// Indexes 0 to 8 give shapes in main-window coordinates. Any other index gives an empty path,
// which draws nothing.
QPainterPath MouseButtonShape(int index) {
  const qreal cx = kMouseCx, t = kMouseTop;
  const QPainterPath body = MouseBodyShape();
  const qreal inner = 4;  // buttons sit inside the body outline
  QPainterPath inset;
  {
    // The body shrunk by a few pixels: the main buttons follow its curve.
    QTransform shrink;
    const QRectF b = body.boundingRect();
    shrink.translate(b.center().x(), b.top());
    // Scales about the top centre: the width shrinks by 4 px on each side and the height by 4 px.
    // Shifting the result down by inner then puts the inset's top 4 px below the body's top and
    // its bottom level with the body's bottom.
    shrink.scale((b.width() - 2 * inner) / b.width(), (b.height() - inner) / b.height());
    shrink.translate(-b.center().x(), -b.top() - inner * 0);
    inset = shrink.map(body).translated(0, inner);
  }
  auto rounded = [](QRectF r, qreal radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
  };
  auto side = [&](qreal y, qreal height) {
    // A side button hugs the left flank, standing out of it a little.
    return rounded(QRectF(cx - kMouseW / 2 - 9, y, 16, height), 7);
  };
  switch (index) {
    case 0: {  // left button: the front left of the shell
      QPainterPath clip;
      // The clip reaches from a full mouse width left of centre to 13 px left of it, 365 − 13 =
      // 352, and from 10 px above the top to 150 px below it. The intersection keeps the
      // front-left part of the shell, 150 px deep.
      clip.addRect(QRectF(cx - kMouseW, t - 10, kMouseW - kChannel, 10 + 150));
      // simplified() merges the intersection into a single outline with no overlapping subpaths.
      return inset.intersected(clip).simplified();
    }
    case 1: {  // right button
      QPainterPath clip;
      // The mirror of the left clip, starting 13 px right of the centre line.
      clip.addRect(QRectF(cx + kChannel, t - 10, kMouseW - kChannel, 10 + 150));
      return inset.intersected(clip).simplified();
    }
    case 2: return rounded(QRectF(cx - 8, t + 26, 16, 44), 8);    // wheel
    // Side buttons are 16 px wide and start 9 px left of the flank, so they stand out of the
    // outline. They run at 158, 200 and 240 px below the top, each 34 px tall, leaving gaps of 8
    // px and 6 px.
    case 3: return side(t + 200, 34);                             // side front
    case 4: return side(t + 240, 34);                             // side rear
    // The DPI buttons span 80–106 and 112–138 px below the top, with a 6 px gap, and both end
    // before the 150 px depth of the main buttons.
    case 5: return rounded(QRectF(cx - 8, t + 80, 16, 26), 5);    // DPI up
    case 6: return rounded(QRectF(cx - 8, t + 112, 16, 26), 5);   // DPI down
    case 7: return side(t + 158, 34);                             // fire, ahead of the side pair
    case 8: return rounded(QRectF(cx - 14, t + 186, 28, 18), 6);  // mode, behind the channel
    default: return {};
  }
}

// Paints the background and frame chrome, then the optional decoration, then the texts, then every
// control in the one given state. Only the controls differ between the state pictures of a window.
QImage PaintWindow(const Window& w, State state) {
  QImage image = NewImage(PictureSize(w), kWindow);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  if (w.frame == Frame::Main) PaintMainChrome(p);
  // A page fills only its own rect with the panel colour; the rest of the main-sized picture keeps
  // the window colour.
  if (w.frame == Frame::Page) p.fillRect(w.rect, kPanel);
  if (w.frame == Frame::Dialog) PaintDialogChrome(p, w);
  // decorate is optional. When set, it draws after the chrome and before texts and controls, so
  // those land on top of it.
  if (w.decorate) w.decorate(p);
  for (const Text& t : w.texts) {
    SetStyle(p, t.style);
    DrawText(p, t.rect, t.text, t.align);
  }
  int index = 0;
  for (const Control& c : w.controls) {
    p.save();
    // Disabled draws each control in its normal look at 40% opacity. restore keeps that opacity
    // from reaching the next control.
    if (state == State::Disabled) p.setOpacity(0.4);
    PaintControl(p, c, state == State::Disabled ? State::Normal : state, index);
    p.restore();
    // The index is incremented after painting, so the first MouseKey control gets 0 and the second
    // gets 1, whatever other controls lie between them.
    if (c.look == Look::MouseKey) ++index;
  }
  p.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage PaintMainMenu(State state) {
  // Twenty-two rows of 17 px make a 128 × 374 picture. Each row is drawn the same way for the
  // given state, so any row can be cut from it.
  constexpr int kRows = 22, kRowHeight = 17, kWidth = 128;
  QImage image = NewImage(QSize(kWidth, kRows * kRowHeight), kFace);
  QPainter p(&image);
  for (int i = 0; i < kRows; ++i) {
    const QRect row(0, i * kRowHeight, kWidth, kRowHeight);
    if (state == State::Over) {
      p.fillRect(row, kFaceHover);
      p.fillRect(QRect(row.x(), row.y(), 3, row.height()), kAccentHover);
    } else if (state == State::Down) {
      p.fillRect(row, kAccentDark);
      p.fillRect(QRect(row.x(), row.y(), 3, row.height()), kAccent);
    }
    // Every row except the last gets a divider, inset 4 px at each end; the outer border closes
    // the last row instead.
    if (i + 1 < kRows) {
      p.setPen(kBorder);
      p.drawLine(QPointF(4, row.bottom() + 0.5), QPointF(kWidth - 4, row.bottom() + 0.5));
    }
    // The first five rows get a small right-pointing triangle 7–11 px from the right edge.
    if (i < 5) {  // the first five entries open a sub-menu
      p.save();
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(Qt::NoPen);
      p.setBrush(state == State::Normal ? kTextSecondary : kText);
      const qreal y = row.y() + row.height() / 2.0;
      p.drawPolygon(
          QPolygonF({QPointF(kWidth - 11, y - 3.5), QPointF(kWidth - 7, y), QPointF(kWidth - 11, y + 3.5)}));
      p.restore();
    }
  }
  p.setPen(kBorderStrong);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, kWidth - 1, kRows * kRowHeight - 1));
  p.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage PaintSubMenu(State state) {
  // The sub-menu draws its own rows in the colours of the skin's
  // "FunctionMenu" section; its pictures follow that style so that both
  // read as one menu.
  constexpr int kRows = 10, kWidth = 128;
  // Ten rows of 17 px plus 2 px for the border above and below give 128 × 172.
  const QSize size(kWidth, 17 * kRows + 2);
  QImage image = NewImage(size, kBorderStrong);
  QPainter p(&image);
  // The border is the image's fill showing through the 1 px margin left around the face.
  p.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), kFace);
  // Over and Down share one look: an accent fill inset 2 px, leaving a 1 px face line inside the
  // border.
  if (state != State::Normal) p.fillRect(QRect(2, 2, size.width() - 4, size.height() - 4), kAccent);
  p.end();
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage PaintTrayIcon(const QString& which, int size) {
  // Tray icons keep their alpha and are returned without conversion, so the corners around the
  // rounded square stay clear.
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Drawing happens on a 32-unit grid that is scaled to the requested size, so every size keeps
  // the same proportions; a size of 16 halves every coordinate.
  p.scale(size / 32.0, size / 32.0);
  // "autorun-off" greys the badge and adds a window-coloured dot, and "autorun-on" adds a coloured
  // dot. Any other name draws the accent badge with no dot.
  const bool off = which == "autorun-off";
  p.setPen(QPen(kWindow, 1.5));
  p.setBrush(off ? kTextSecondary : kAccent);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
  // A white mouse in the middle, with a dark split line between its buttons.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(Qt::white));
  p.drawRoundedRect(QRectF(10, 5, 12, 22), 6, 6);
  p.setPen(QPen(off ? kTextSecondary : kAccent, 2));
  // The split line runs 8 units down from the mouse's top in the badge colour, so it reads as a
  // gap between the buttons.
  p.drawLine(QPointF(16, 5), QPointF(16, 13));
  if (which == "autorun-on" || off) {
    p.setPen(QPen(kWindow, 1.5));
    p.setBrush(off ? kWindow : QColor(0x2E, 0xCC, 0x71));
    // The dot's window-coloured 1.5-unit outline separates it from the badge underneath.
    p.drawEllipse(QPointF(24, 24), 6.5, 6.5);
  }
  p.end();
  return image;
}

// The four state pictures all come from PaintWindow and differ only in the state passed;
// Background and Normal produce the same picture.
QImage PaintPicture(const Window& w, const PictureKey& picture) {
  switch (picture.kind) {
    case PictureKind::Background:
    case PictureKind::Normal: return PaintWindow(w, State::Normal);
    case PictureKind::Over: return PaintWindow(w, State::Over);
    case PictureKind::Down: return PaintWindow(w, State::Down);
    case PictureKind::Disabled: return PaintWindow(w, State::Disabled);
    case PictureKind::Mask: return PaintMask(w);
    case PictureKind::ThumbX:
    case PictureKind::ThumbY: return PaintThumb();
    case PictureKind::IconKeyDown:
    case PictureKind::IconKeyUp:
    case PictureKind::IconDelay: return PaintListIcon(picture.kind);
    case PictureKind::OwnNormal:
    case PictureKind::OwnOver:
    case PictureKind::OwnDown:
      // The window's controls are searched for the key, and the first match is painted. With no
      // match, the result is a null image.
      for (const Control& c : w.controls)
        if (c.key == picture.control)
          return PaintOwnButton(c, picture.kind == PictureKind::OwnNormal ? State::Normal
                                   : picture.kind == PictureKind::OwnOver ? State::Over
                                                                          : State::Down);
      return {};
  }
  return {};
}

}  // namespace qm27::skingen
