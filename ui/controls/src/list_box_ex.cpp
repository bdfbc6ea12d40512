/*
 * A single-selection list whose rows are drawn by its own delegate. Each row's kDataRole value
 * picks plain text or one of three icons set through SetIconPaths. Colours are kept in fields;
 * ApplyBackground pushes the background into the palette's Base, and the delegate reads the rest.
 * A row can be renamed in place through a QLineEdit laid over it: Return or Enter commits, Escape
 * cancels, and losing focus commits. A commit posts kMsgListBoxEdited and emits itemEdited.
 * Selection changes made inside mouse or key handlers, flagged by userAction_, post
 * kMsgListBoxSelected and emit rowChosen; changes made by code stay silent.
 */
#include "qm27/controls/list_box_ex.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "caption_font.h"

namespace qm27 {
namespace {

constexpr int kDataRole = Qt::UserRole;
// The desktop's inactive border, behind a disabled list.
const QColor kInactiveBorder(0xB4, 0xB4, 0xB4);

// Every pixel whose RGB is zero becomes fully transparent, whatever its alpha, so pure black acts
// as a colour key.
QPixmap IconWithoutBlack(const QString& path) {
  QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return {};
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] & 0x00FFFFFFu) == 0) row[x] = 0;
  }
  return QPixmap::fromImage(image);
}

}  // namespace

class CListBoxEx::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(CListBoxEx* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kItemHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // A disabled list overrides even the selected text colour, while the highlight fill stays.
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = option.state & QStyle::State_Enabled;
    QColor text = list_->TextColor();
    if (selected) {
      painter->fillRect(r, list_->HighlightColor());
      text = list_->HighlightTextColor();
    } else if (index.row() == list_->HoverRow()) {
      painter->fillRect(r, list_->BackgroundColor());
    }
    if (!enabled) text = list_->palette().color(QPalette::Disabled, QPalette::Dark);

    const int type = index.data(kDataRole).toInt();
    // Rows of any type other than kText leave a kIconWidth gap for the icon. Only kIconA..kIconC
    // actually draw one, narrowed by 3 px.
    int textLeft = r.left() + kIconWidth;
    if (type == kText) {
      textLeft = r.left() + 2;
    } else if (type >= kIconA && type <= kIconC) {
      const QPixmap& icon = list_->Icon(type);
      if (!icon.isNull()) painter->drawPixmap(QRect(r.left(), r.top(), kIconWidth - 3, kIconHeight), icon);
    }
    painter->setPen(text);
    painter->setFont(list_->font());
    // The width is inclusive of r.right(), so the text box reaches the row's right edge.
    painter->drawText(QRect(textLeft, r.top(), r.right() - textLeft + 1, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
  }

 private:
  CListBoxEx* list_;
};

CListBoxEx::CListBoxEx(QWidget* parent) : Window(parent) {
  setItemDelegate(new Delegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setMouseTracking(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFont(CaptionFont(12, QFont::Normal));
  textColor_ = palette().color(QPalette::Active, QPalette::WindowText);
  highlightTextColor_ = palette().color(QPalette::Active, QPalette::HighlightedText);
  highlightColor_ = palette().color(QPalette::Active, QPalette::Highlight);
  background_ = palette().color(QPalette::Active, QPalette::Base);
  ApplyBackground();
  connect(this, &QListWidget::currentRowChanged, this, &CListBoxEx::OnCurrentRowChanged);
}

void CListBoxEx::Create(const QRect& rect, int id) {
  id_ = id;
  setGeometry(rect);
  show();
}

int CListBoxEx::AddItem(const QString& text, int itemData, bool startEditing) {
  // Any open edit is closed first so that its editor never points at a shifted row.
  CloseEdit();
  auto* item = new QListWidgetItem(text, this);
  item->setData(kDataRole, itemData);
  const int row = count() - 1;
  // This selection happens outside a user handler, so it posts no kMsgListBoxSelected.
  setCurrentRow(row);
  if (startEditing) StartEdit(row);
  return row;
}

int CListBoxEx::ItemData(int row) const {
  const QListWidgetItem* it = item(row);
  // A missing row reads as 0.
  return it ? it->data(kDataRole).toInt() : 0;
}

void CListBoxEx::SetIconPaths(const QString& type2, const QString& type3, const QString& type4) {
  icons_ = {IconWithoutBlack(type2), IconWithoutBlack(type3), IconWithoutBlack(type4)};
  viewport()->update();
}

const QPixmap& CListBoxEx::Icon(int type) const {
  static const QPixmap none;
  // Types outside kIconA..kIconC get a shared empty pixmap, so the returned reference stays valid.
  return type >= kIconA && type <= kIconC ? icons_[static_cast<size_t>(type - kIconA)] : none;
}

// Byte order is red low, then green, then blue. Example: 0x00FF0000 gives pure blue, and
// 0x000000FF gives pure red.
QColor CListBoxEx::FromColorRef(uint32_t colorRef) {
  return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

void CListBoxEx::SetColors(uint32_t backgroundColorRef, uint32_t highlightColorRef) {
  SetColors(FromColorRef(backgroundColorRef), FromColorRef(highlightColorRef));
}

void CListBoxEx::SetColors(QColor background, QColor highlight) {
  background_ = background;
  highlightColor_ = highlight;
  ApplyBackground();
  viewport()->update();
}

void CListBoxEx::SetTextColors(QColor text, QColor highlightedText) {
  textColor_ = text;
  highlightTextColor_ = highlightedText;
  viewport()->update();
}

void CListBoxEx::SetDisabledBackground(QColor background) {
  disabledBackground_ = background;
  ApplyBackground();
  viewport()->update();
}

void CListBoxEx::ApplyBackground() {
  QPalette p = palette();
  // Active and Inactive share the background. A disabled list falls back to kInactiveBorder until
  // SetDisabledBackground gives a valid colour.
  for (auto group : {QPalette::Active, QPalette::Inactive}) p.setColor(group, QPalette::Base, background_);
  p.setColor(QPalette::Disabled, QPalette::Base,
             disabledBackground_.isValid() ? disabledBackground_ : kInactiveBorder);
  setPalette(p);
}

void CListBoxEx::StartEdit(int row) {
  QListWidgetItem* it = item(row);
  if (!it) return;
  CloseEdit();
  editRow_ = row;
  // The editor is a child of the viewport, so visualItemRect places it exactly over the row.
  auto* editor = new QLineEdit(it->text(), viewport());
  // The limit stops typing, never cuts a longer name already there: the
  // editor may hold what the row holds and may only shrink towards the limit.
  const auto keepLimit = [editor] {
    editor->setMaxLength(std::max<int>(kEditMaxLength, static_cast<int>(editor->text().size())));
  };
  keepLimit();
  connect(editor, &QLineEdit::textChanged, editor, keepLimit);
  editor->setFont(font());
  editor->setFrame(true);
  editor->setGeometry(visualItemRect(it));
  // The filter routes the editor's Escape, Return/Enter and focus-out to this list.
  editor->installEventFilter(this);
  connect(editor, &QLineEdit::returnPressed, this, &CListBoxEx::CommitEdit);
  editor_ = editor;
  editor->show();
  editor->selectAll();
  editor->setFocus(Qt::OtherFocusReason);
}

void CListBoxEx::CommitEdit() {
  if (!editor_) return;
  // The row is saved because CloseEdit resets editRow_ to -1.
  const int row = editRow_;
  QListWidgetItem* it = item(row);
  if (it) it->setText(editor_->text());
  CloseEdit();
  if (!it) return;
  win::PostMessage(parentWidget(), kMsgListBoxEdited, static_cast<WParam>(win::HandleOf(this)), row);
  emit itemEdited(row);
}

void CListBoxEx::CancelEdit() {
  if (!editor_) return;
  const int row = editRow_;
  // CloseEdit runs before setFocus: focusInEvent calls CommitEdit, which must find no editor, or
  // the cancelled text would be committed.
  CloseEdit();
  setCurrentRow(row);
  setFocus(Qt::OtherFocusReason);
}

void CListBoxEx::CloseEdit() {
  editRow_ = -1;
  if (!editor_) return;
  QLineEdit* editor = editor_;
  // editor_ is cleared before hiding, so a focus-out or other re-entrant call returns early.
  // deleteLater defers destruction, because this can run inside the editor's own returnPressed or
  // filtered event.
  editor_ = nullptr;
  editor->removeEventFilter(this);
  editor->disconnect(this);
  editor->hide();
  editor->deleteLater();
}

bool CListBoxEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    // Non-key events get key 0, which matches none of the tests below.
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    if (key == Qt::Key_Escape) {
      CancelEdit();
      return true;
    }
    // Taken here: passed on, Enter would also press the dialog's default button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      CommitEdit();
      return true;
    }
    // A focus-out commits but is not consumed, so the editor still receives it.
    if (event->type() == QEvent::FocusOut) CommitEdit();
  }
  return Window::eventFilter(watched, event);
}

void CListBoxEx::focusInEvent(QFocusEvent* event) {
  // Clicking back into the list commits a pending edit.
  CommitEdit();
  Window::focusInEvent(event);
}

void CListBoxEx::SetHoverRow(int row) {
  if (row == hoverRow_) return;
  // Only the old and new hover rows are repainted. item(-1) is null, so row -1 just clears the
  // hover.
  if (QListWidgetItem* old = item(hoverRow_)) viewport()->update(visualItemRect(old));
  hoverRow_ = row;
  if (QListWidgetItem* now = item(hoverRow_)) viewport()->update(visualItemRect(now));
}

void CListBoxEx::mouseMoveEvent(QMouseEvent* event) {
  // The hover stays frozen while an editor is open.
  if (!editor_) SetHoverRow(indexAt(event->position().toPoint()).row());
  // The flag wraps the base handler because currentRowChanged fires synchronously inside it.
  // OnCurrentRowChanged reports only changes made under this flag.
  userAction_ = true;
  Window::mouseMoveEvent(event);
  userAction_ = false;
}

void CListBoxEx::leaveEvent(QEvent* event) {
  if (!editor_) SetHoverRow(-1);
  Window::leaveEvent(event);
}

void CListBoxEx::mousePressEvent(QMouseEvent* event) {
  userAction_ = true;
  Window::mousePressEvent(event);
  userAction_ = false;
}

void CListBoxEx::keyPressEvent(QKeyEvent* event) {
  userAction_ = true;
  Window::keyPressEvent(event);
  userAction_ = false;
}

void CListBoxEx::mouseDoubleClickEvent(QMouseEvent* event) {
  Window::mouseDoubleClickEvent(event);
  // The right button opens context actions, the middle one nothing.
  if (!editable_ || event->button() != Qt::LeftButton) return;
  const int row = indexAt(event->position().toPoint()).row();
  if (row >= 0) StartEdit(row);
}

void CListBoxEx::changeEvent(QEvent* event) {
  // The delegate's colours depend on the enabled state, so the whole viewport is redrawn.
  if (event->type() == QEvent::EnabledChange) viewport()->update();
  Window::changeEvent(event);
}

void CListBoxEx::OnCurrentRowChanged() {
  if (!userAction_) return;
  win::PostMessage(parentWidget(), kMsgListBoxSelected, static_cast<WParam>(win::HandleOf(this)), 0);
  emit rowChosen(currentRow());
}

}  // namespace qm27
