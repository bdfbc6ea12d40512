// CListBoxEx: a list of one-line rows, each of a type that decides its
// layout (plain text, indented text, or one of three icons before the
// text), with in-place renaming of a row.
//
// The parent hears from the list by posted messages: kMsgListBoxSelected
// (list handle, 0) whenever the user changes the selection, and
// kMsgListBoxEdited (list handle, row) when an in-place edit was committed.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

#include "qm27/qtwin/qtwin.h"

namespace qm27 {

class CListBoxEx : public win::Window<QListWidget> {
  Q_OBJECT
  Q_PROPERTY(bool editable READ Editable WRITE SetEditable)
  Q_PROPERTY(int editingRow READ EditingRow)

 public:
  enum ItemType { kText = 0, kIndentedText = 1, kIconA = 2, kIconB = 3, kIconC = 4 };
  static constexpr int kItemHeight = 16;
  static constexpr int kIconWidth = 16;
  static constexpr int kIconHeight = 16;
  static constexpr int kEditMaxLength = 10;

  explicit CListBoxEx(QWidget* parent = nullptr);

  void Create(const QRect& rect, int id);
  int Id() const { return id_; }

  // Closes an open edit without keeping it, appends the row, selects it
  // and, with startEditing, opens the editor on it. Returns the row.
  int AddItem(const QString& text, int itemData, bool startEditing = false);
  int ItemData(int row) const;
  // Pictures of the icon rows of types 2, 3 and 4; black is transparent.
  void SetIconPaths(const QString& type2, const QString& type3, const QString& type4);
  // Lets a double click on a row open its editor.
  void SetEditable(bool editable) { editable_ = editable; }
  bool Editable() const { return editable_; }
  // Colours as the skin and the dialogs give them: 0x00BBGGRR.
  void SetColors(uint32_t backgroundColorRef, uint32_t highlightColorRef);
  void SetColors(QColor background, QColor highlight);
  static QColor FromColorRef(uint32_t colorRef);
  // Text of the rows and of the selected row (the desktop's colours until set).
  void SetTextColors(QColor text, QColor highlightedText);
  // Behind a disabled list (the desktop's inactive border colour until set).
  void SetDisabledBackground(QColor background);

  // The in-place editor.
  void StartEdit(int row);
  void CommitEdit();
  void CancelEdit();
  int EditingRow() const { return editRow_; }
  QLineEdit* Editor() const { return editor_; }
  int HoverRow() const { return hoverRow_; }

  QColor TextColor() const { return textColor_; }
  QColor HighlightTextColor() const { return highlightTextColor_; }
  QColor HighlightColor() const { return highlightColor_; }
  QColor BackgroundColor() const { return background_; }
  const QPixmap& Icon(int type) const;

 signals:
  // Sent as the matching messages to the parent are posted: the user
  // committed a row's new text; the user selected a row.
  void itemEdited(int row);
  void rowChosen(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Delegate;
  void CloseEdit();
  void SetHoverRow(int row);
  void ApplyBackground();
  void OnCurrentRowChanged();

  int id_ = 0;
  bool editable_ = false;
  bool userAction_ = false;
  int hoverRow_ = -1;
  int editRow_ = -1;
  QPointer<QLineEdit> editor_;
  QColor textColor_;
  QColor highlightTextColor_;
  QColor highlightColor_;
  QColor background_;
  QColor disabledBackground_;
  std::array<QPixmap, 3> icons_;
};

}  // namespace qm27
