/*
 * Builds and runs the function menu's two columns. The main column cuts one picture into 17-pixel
 * rows, one bitmap button per entry, and watches the pointer to open at most one sub-menu column
 * beside the entry under it. A row click arrives as a command message carrying the button's
 * handle: entries without a sub-menu report straight to the owner, while sub-menu choices come
 * back as kMsgSubMenuChosen and are relayed with the entry's identifier in lParam's high half.
 * Buttons exist only for entries present when Create runs. The sub-menu holds a reference to its
 * entry's list, so changing that list closes it first.
 */
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "menu_window.h"

namespace qm27 {
namespace {

// Width of a column without pictures.
constexpr int kDefaultMenuWidth = 128;

// The key define page's menu is this big when it decides where to open it.
constexpr int kAnchorShiftX = 128;
constexpr int kAnchorShiftY = 375;

// An empty path gives a null image without trying to load, and callers test isNull to see whether
// a picture is present.
QImage Load(const QString& path) { return path.isEmpty() ? QImage() : QImage(path); }

}  // namespace

namespace funcmenu {

// The window is frameless, outside window management and takes no focus. It is shown without
// activating, so the page under the menu keeps keyboard focus.
void SetMenuWindowFlags(QWidget* menu, QWidget* parent) {
  menu->setParent(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                              Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
  menu->setAttribute(Qt::WA_ShowWithoutActivating);
}

}  // namespace funcmenu

QPoint SubMenuPosition(QPoint wanted, int entries, const QRect& screenArea) {
  // The two extra pixels are the edge. For example, 41 entries need 17*41+2 = 699 pixels: wanted y
  // 300 in a 0..768 area would end at 999, so y becomes 768-699 = 69.
  const int height = kMenuEntryHeight * entries + 2;
  const int bottom = screenArea.y() + screenArea.height();
  // std::max keeps the top inside the area when the column is taller than the area.
  if (wanted.y() + height > bottom) wanted.setY(std::max(bottom - height, screenArea.y()));
  return wanted;
}

QPoint FunctionMenuAnchor(const QRect& buttonOnScreen, const QRect& screenArea) {
  QPoint anchor(buttonOnScreen.x(), buttonOnScreen.y() + buttonOnScreen.height());
  // Example: a button at x 950 in a 1024-wide area gives 950+128 > 1024, so the anchor moves to x
  // 822.
  if (anchor.x() + kAnchorShiftX > screenArea.x() + screenArea.width()) anchor.rx() -= kAnchorShiftX;
  if (anchor.y() + kAnchorShiftY > screenArea.y() + screenArea.height()) anchor.ry() -= kAnchorShiftY;
  return anchor;
}

QPoint FunctionMenuAnchor(const QWidget& button) {
  const QRect onScreen(button.mapToGlobal(QPoint(0, 0)), button.size());
  return FunctionMenuAnchor(onScreen, ScreenWorkArea(onScreen.center()));
}

QRect ScreenWorkArea(QPoint at) {
  const QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // The fixed 1024x768 rectangle is used only when the application has no screen at all.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Mouse tracking delivers moves with no button held, which TrackPointer needs.
CBmpMenu::CBmpMenu() { setMouseTracking(true); }

CBmpMenu::~CBmpMenu() {
  CloseSubMenu();
  // The sub-menu is closed first, while entries_ still exists to clear its flag. Each button's
  // capture is then released.
  for (CBitmapBtn* button : buttons_) win::ReleaseCapture(button);
}

bool CBmpMenu::SetMainImages(const QString& normal, const QString& over, const QString& down,
                             const QString& fourth) {
  mainImages_ = {Load(normal), Load(over), Load(down), Load(fourth)};
  return !mainImages_[0].isNull();
}

bool CBmpMenu::SetSubMenuImages(const QString& normal, const QString& over, const QString& down,
                                const QString& fourth) {
  subImages_ = {Load(normal), Load(over), Load(down), Load(fourth)};
  return !subImages_[0].isNull();
}

bool CBmpMenu::AddEntry(const QString& text, int id) {
  if (EntryCount() >= kMaxMenuEntries) return false;
  tagBMPMENUINFO entry;
  // Longer texts are cut, not refused.
  entry.text = text.left(kMenuTextMaxLength);
  entry.id = id;
  entries_.push_back(std::move(entry));
  return true;
}

bool CBmpMenu::AddSubEntry(int entry, const QString& text, int id) {
  if (entry < 0 || entry >= EntryCount()) return false;
  tagBMPMENUINFO& owner = entries_[static_cast<size_t>(entry)];
  // A sub-menu's rows are capped at 41 as well.
  if (static_cast<int>(owner.subEntries.size()) >= kMaxMenuEntries) return false;
  // The open sub-menu shows the list it was made with.
  if (subMenu_ && subMenu_->OwnerEntry() == entry) CloseSubMenu();
  tagBMPMENUINFO sub;
  sub.text = text.left(kMenuTextMaxLength);
  sub.id = id;
  owner.subEntries.push_back(std::move(sub));
  owner.hasSubMenu = true;
  return true;
}

void CBmpMenu::ClearSubEntries(int entry) {
  if (entry < 0 || entry >= EntryCount()) return;
  if (subMenu_ && subMenu_->OwnerEntry() == entry) CloseSubMenu();
  tagBMPMENUINFO& owner = entries_[static_cast<size_t>(entry)];
  owner.subEntries.clear();
  owner.hasSubMenu = false;
}

void CBmpMenu::Create(QWidget* parent, QObject* owner) {
  funcmenu::SetMenuWindowFlags(this, parent);
  // An explicit owner wins, then the parent's top-level window; with neither, choices have no
  // receiver.
  owner_ = owner ? owner : parent ? static_cast<QObject*>(parent->window()) : nullptr;
  const QImage& normal = mainImages_[0];
  const QSize size =
      normal.isNull() ? QSize(kDefaultMenuWidth, kMenuEntryHeight * EntryCount()) : normal.size();
  setFixedSize(size);
  move(position_);
  for (int i = 0; i < EntryCount(); ++i) {
    // Entries below the picture's end get no room.
    const QRect rect = QRect(0, kMenuEntryHeight * i, size.width(), kMenuEntryHeight) & QRect(QPoint(), size);
    auto* button = new CBitmapBtn(this, i);
    // A row wholly past the picture becomes a zero-high button at the bottom edge. For example, a
    // 170-pixel picture holds rows 0 to 9, so row 10 sits at y 170 with no height.
    button->Create(rect.isValid() ? rect : QRect(0, size.height(), size.width(), 0), i);
    // All buttons share the four pictures and each cuts them at its own row.
    button->SetImages(rect, &mainImages_[0], &mainImages_[1], &mainImages_[2], &mainImages_[3]);
    button->SetCaption(entries_[static_cast<size_t>(i)].text, 5, CBitmapBtn::kLeft);
    button->setFocusPolicy(Qt::NoFocus);
    buttons_.push_back(button);
  }
  show();
}

CBitmapBtn* CBmpMenu::EntryButton(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)]
                                                                 : nullptr;
}

void CBmpMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!mainImages_[0].isNull()) painter.drawImage(0, 0, mainImages_[0]);
}

void CBmpMenu::mouseMoveEvent(QMouseEvent* event) { TrackPointer(event->globalPosition().toPoint()); }

// Resting on an entry opens its sub-menu and closes any other; leaving an
// entry for anywhere but its sub-menu closes the sub-menu.
void CBmpMenu::TrackPointer(QPoint global) {
  for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
    tagBMPMENUINFO& entry = entries_[static_cast<size_t>(i)];
    const CBitmapBtn* button = buttons_[static_cast<size_t>(i)];
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    if (onScreen.contains(global)) {
      // The pointer is still on the entry whose sub-menu is open, so nothing is rebuilt.
      if (subMenu_ && subMenu_->OwnerEntry() == i) return;
      if (subMenu_) CloseSubMenu();
      if (entry.hasSubMenu && !entry.subMenuOpen) OpenSubMenuOf(i);
    } else if (entry.hasSubMenu && entry.subMenuOpen && subMenu_ &&
               !subMenu_->frameGeometry().contains(global)) {
      CloseSubMenu();
    }
  }
}

void CBmpMenu::OpenSubMenuOf(int index) {
  tagBMPMENUINFO& entry = entries_[static_cast<size_t>(index)];
  entry.subMenuOpen = true;
  const QImage& normal = subImages_[0];
  // Without sub-menu pictures, the sub-menu takes the main column's width.
  const int subWidth = normal.isNull() ? width() : normal.width();
  subMenu_ = std::make_unique<CSubBmpMenu>(index, entry.subEntries, colours_);
  subMenu_->SetImages(QRect(0, 0, subWidth, normal.isNull() ? 0 : normal.height()), subImages_);
  // The sub-menu's top lines up with the entry; for example, entry 3 with the menu at y 10 gives y
  // 10+51 = 61.
  subMenu_->SetPosition(position_.x() + subWidth, position_.y() + kMenuEntryHeight * index);
  subMenu_->Create(this);
}

void CBmpMenu::CloseSubMenu() {
  if (!subMenu_) return;
  const int owner = subMenu_->OwnerEntry();
  // The flag is cleared so TrackPointer can open the entry's sub-menu again.
  if (owner >= 0 && owner < EntryCount()) entries_[static_cast<size_t>(owner)].subMenuOpen = false;
  subMenu_.reset();
}

void CBmpMenu::ReportMainEntry(int index) {
  const tagBMPMENUINFO& entry = entries_[static_cast<size_t>(index)];
  // An entry with a sub-menu is chosen through it.
  if (entry.hasSubMenu) return;
  // The minor is 0. For example, entry 3 with identifier 5 gives wParam 0x30000 and lParam
  // 0x50000.
  win::PostMessage(owner_, kMsgFunctionChosen, MenuChoiceWParam(index, 0), MenuChoiceLParam(entry.id, 0));
}

MessageResult CBmpMenu::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand) {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
      if (lParam == win::HandleOf(buttons_[static_cast<size_t>(i)])) {
        ReportMainEntry(i);
        return 0;
      }
  }
  if (message == kMsgSubMenuChosen) {
    const int index = ChoiceEntryIndex(wParam);
    // The masked index is never negative, so only the upper bound needs checking.
    if (index < EntryCount())
      win::PostMessage(owner_, kMsgFunctionChosen, wParam,
                       MenuChoiceLParam(entries_[static_cast<size_t>(index)].id, ChoiceMinor(lParam)));
    return 0;
  }
  // Every other message goes to the base window's handling.
  return Window::OnMessage(message, wParam, lParam);
}

}  // namespace qm27
