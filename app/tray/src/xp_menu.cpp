/*
 * Paints the tray's pop-up menu itself on top of QMenu. A proxy style fixes each item's size and
 * removes the frame and margins, so item rectangles start at the menu's edge. paintEvent draws
 * each visible item inside the update region with PaintItem. Each QAction carries its command and
 * icon identifiers as dynamic properties. When an item is triggered, its command is posted to the
 * owner as a command message. Track ties hiding to deleteLater, so a tracked menu lives only until
 * it closes.
 */
#include "qm27/tray/xp_menu.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

#include "qm27/qtwin/qtwin.h"

namespace qm27 {
namespace {

const QColor kStripColour(219, 216, 209);
const QColor kItemColour(249, 248, 247);
const QColor kSelectedColour(177, 185, 207);
const QColor kSeparatorLine(166, 166, 166);
constexpr int kSeparatorHeight = 7;
constexpr int kTextRightMargin = 8;
// Dynamic property names on each QAction; outside code can read them directly, as the tray tests
// read "qm27Icon".
constexpr char kCommandProperty[] = "qm27Command";
constexpr char kIconProperty[] = "qm27Icon";
constexpr char kSelectedIconProperty[] = "qm27SelectedIcon";

// Sizes the menu's items as the owner draws them: no frame, no margins,
// every item 100 x 22 (separators thin), wider only when a text would not
// fit otherwise (the menu makes all its items as wide as the widest).
class MenuMeasure : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // Only menu items get custom sizes. A separator is 100 x 7. Any other item is 22 high and
  // max(100, 33 + text width + 8) wide: a 120-pixel text gives 161, a 20-pixel text gives 100.
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    if (type != CT_MenuItem) return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const bool separator = item && item->menuItemType == QStyleOptionMenuItem::Separator;
    if (separator) return {CXPMenu::kItemWidth, kSeparatorHeight};
    // Without a menu-item option the text width counts as 0, giving 100.
    const int textWidth = item ? item->fontMetrics.horizontalAdvance(item->text) : 0;
    return {std::max(CXPMenu::kItemWidth, CXPMenu::kTextLeft + textWidth + kTextRightMargin),
            CXPMenu::kItemHeight};
  }

  // With a zero frame and zero margins, the painted strip at x 0 to 24 is also at x 0 to 24 of the
  // menu widget.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_MenuPanelWidth:
      case PM_MenuHMargin:
      case PM_MenuVMargin:
      case PM_MenuDesktopFrameWidth: return 0;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

void PaintBackground(QPainter& p, const QRect& r) {
  // The strip covers columns left to left + 24; the lighter fill starts at left + 25 and runs to
  // the item's right edge.
  p.fillRect(QRect(r.left(), r.top(), CXPMenu::kStripWidth, r.height()), kStripColour);
  p.fillRect(QRect(r.left() + CXPMenu::kStripWidth, r.top(), r.width() - CXPMenu::kStripWidth, r.height()),
             kItemColour);
}

}  // namespace

CXPMenu::CXPMenu(QObject* owner, IconSource icons, QWidget* parent)
    : QMenu(parent), owner_(owner), icons_(std::move(icons)) {
  auto* measure = new MenuMeasure();
  // setStyle does not take ownership of the style; parenting it to the menu deletes it along with
  // the menu.
  measure->setParent(this);
  setStyle(measure);
  // CommandOf gives 0 for separators and for actions without the property, so those post nothing.
  // Otherwise the command is posted, and the owner receives it later in the event loop.
  connect(this, &QMenu::triggered, this, [this](QAction* action) {
    if (int command = CommandOf(action))
      win::PostMessage(owner_, kWmCommand, win::MakeCommandWParam(static_cast<uint16_t>(command), 0), 0);
  });
}

QAction* CXPMenu::AppendItem(int command, const QString& text, int iconId, int selectedIconId) {
  QAction* action = addAction(text);
  // A command of 0 would make the item post nothing when chosen.
  action->setProperty(kCommandProperty, command);
  action->setProperty(kIconProperty, iconId);
  action->setProperty(kSelectedIconProperty, selectedIconId);
  return action;
}

void CXPMenu::AppendSeparator() { addSeparator(); }

void CXPMenu::Track(const QPoint& screenPosition) {
  // UniqueConnection keeps repeated Track calls from connecting twice. Once the menu hides, it is
  // deleted on the next event loop pass, so raw pointers to it must not outlive that.
  connect(this, &QMenu::aboutToHide, this, &QObject::deleteLater, Qt::UniqueConnection);
  popup(screenPosition);
}

int CXPMenu::CommandOf(const QAction* action) {
  // Without the property the QVariant is invalid, and toInt gives 0.
  return action ? action->property(kCommandProperty).toInt() : 0;
}

void CXPMenu::PaintItem(QPainter& p, const QRect& r, const QAction* action, bool selected) const {
  // save and restore keep this item's pen, brush and font from affecting the next item.
  p.save();
  if (action->isSeparator()) {
    PaintBackground(p, r);
    // The separator line runs across the middle row, from 33 pixels in to two pixels before the
    // right edge.
    const int y = r.top() + r.height() / 2;
    p.setPen(kSeparatorLine);
    p.drawLine(r.left() + kTextLeft, y, r.right() - 2, y);
    p.restore();
    return;
  }
  int iconId = action->property(kIconProperty).toInt();
  int iconOffset = 3;
  if (selected) {
    // Width 0 is a one-pixel cosmetic pen. Shrinking the rectangle by one on the right and bottom
    // puts the outline exactly on the item's edge pixels, and the fill then covers everything
    // inside it.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.fillRect(r.adjusted(1, 1, -1, -1), kSelectedColour);
    iconId = action->property(kSelectedIconProperty).toInt();
    iconOffset = 2;
  } else {
    PaintBackground(p, r);
  }
  // The icon source may be an empty std::function, as when a menu is built with {}; calling it
  // then would throw.
  if (icons_) {
    const QPixmap icon = icons_(iconId);
    if (!icon.isNull())
      p.drawPixmap(QRect(r.left() + iconOffset, r.top() + iconOffset, kIconSize, kIconSize), icon);
  }
  // Disabled items take the palette's disabled text colour; enabled ones are always black.
  p.setPen(action->isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::Text));
  p.setFont(font());
  // The text box runs from 33 pixels in to the item's right edge, on one line and vertically
  // centred.
  p.drawText(QRect(r.left() + kTextLeft, r.top(), r.width() - kTextLeft, r.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, action->text());
  p.restore();
}

void CXPMenu::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Clipping to the update region keeps repainted items from drawing outside the area being
  // refreshed.
  p.setClipRegion(event->region());
  for (QAction* action : actions()) {
    if (!action->isVisible()) continue;
    const QRect r = actionGeometry(action);
    if (!event->region().intersects(r)) continue;
    // An item is drawn as selected only when it is the active action and is enabled.
    PaintItem(p, r, action, action == activeAction() && action->isEnabled());
  }
}

}  // namespace qm27
