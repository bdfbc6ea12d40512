// CXPMenu: the tray's pop-up menu, drawn by the program.
//
// Every item is 100 x 22 pixels (wider only when a text would not fit). An item not under the pointer has a
// 25-pixel strip on the left in RGB(219, 216, 209), the rest in RGB(249, 248, 247), and its icon 16 x 16 at
// (3, 3). The item under the pointer has a black outline filled with RGB(177, 185, 207) inside and its
// selected icon at (2, 2). The text starts 33 pixels from the left, on one line, vertically centred. Choosing
// an item posts a command message with its identifier to the menu's owner.
#pragma once

#include <QMenu>
#include <QPixmap>
#include <QString>

#include <functional>

namespace qm27 {

class CXPMenu : public QMenu {
  Q_OBJECT

 public:
  static constexpr int kItemWidth = 100;
  static constexpr int kItemHeight = 22;
  static constexpr int kStripWidth = 25;
  static constexpr int kTextLeft = 33;
  static constexpr int kIconSize = 16;

  // The picture of an icon identifier; a null picture draws no icon.
  using IconSource = std::function<QPixmap(int iconId)>;

  // `owner` receives the chosen command as a posted command message.
  CXPMenu(QObject* owner, IconSource icons, QWidget* parent = nullptr);

  // One item: its command, text and the icons shown when not selected and
  // when selected.
  QAction* AppendItem(int command, const QString& text, int iconId, int selectedIconId);
  void AppendSeparator();

  // Opens the menu at a screen position (the pointer's, for the tray). The
  // menu stays open until an item is chosen or it is dismissed, then deletes
  // itself.
  void Track(const QPoint& screenPosition);

  // The item's command, or 0 for a separator or a foreign action.
  static int CommandOf(const QAction* action);

  // Paints one item as the menu shows it; public so the drawing can be
  // checked item by item.
  void PaintItem(QPainter& painter, const QRect& rect, const QAction* action, bool selected) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QObject* owner_;
  IconSource icons_;
};

}  // namespace qm27
