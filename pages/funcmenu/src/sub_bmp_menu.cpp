/*
 * Builds the sub-menu column that opens beside an entry of the function menu and reports a chosen
 * row to that menu. Its colours come from the skin's function menu section. The normal picture is
 * a face-coloured body with a one-pixel edge; the highlight picture adds a highlight-coloured
 * inset. SetImages and SetPosition only record the width and the place, so both must run before
 * Create, which draws both pictures at that width, sizes and moves the window and makes one button
 * per row.
 */
#include <QPainter>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/skin/skin_catalogue.h"
#include "menu_window.h"

namespace qm27 {

namespace {

// Two pixels are added for the edge rows above and below, so three 17-pixel rows give 53 pixels;
// the width is clamped to 1 so a zero width still gives a usable image.
QImage Framed(const QColor& edge, const QColor& face, int width, int entries) {
  QImage image(std::max(width, 1), kMenuEntryHeight * entries + 2, QImage::Format_RGB32);
  image.fill(edge);
  QPainter painter(&image);
  painter.fillRect(image.rect().adjusted(1, 1, -1, -1), face);
  return image;
}

}  // namespace

SubMenuColours ReadSubMenuColours(const skin::CINIFile& ini) {
  SubMenuColours colours;
  const auto read = [&](std::string_view key, QColor& colour) {
    int32_t rgb[4] = {};
    // A key counts only with exactly three numbers, each 0 to 255; otherwise the field keeps the
    // default SubMenuColours gave it.
    if (ini.ReadNumbers(skin::kSectionFunctionMenu, key, rgb) != 3) return false;
    for (int32_t c : {rgb[0], rgb[1], rgb[2]})
      if (c < 0 || c > 255) return false;
    colour = QColor(rgb[0], rgb[1], rgb[2]);
    return true;
  };
  // The results are ignored: a missing or malformed edge or face keeps its default.
  read(skin::kSubMenuEdgeColor, colours.edge);
  read(skin::kSubMenuFaceColor, colours.face);
  // Without a highlight of its own a skin highlights in its edge colour.
  if (!read(skin::kSubMenuHighlightColor, colours.highlight)) colours.highlight = colours.edge;
  return colours;
}

QImage SubMenuNormalPicture(const SubMenuColours& colours, int width, int entries) {
  return Framed(colours.edge, colours.face, width, entries);
}

QImage SubMenuHighlightPicture(const SubMenuColours& colours, int width, int entries) {
  QImage image = Framed(colours.edge, colours.face, width, entries);
  QPainter painter(&image);
  // Inset by two, this leaves the outer edge pixel and one face pixel around the highlight, so the
  // columns read edge, face, highlight.
  painter.fillRect(image.rect().adjusted(2, 2, -2, -2), colours.highlight);
  return image;
}

CSubBmpMenu::CSubBmpMenu(int ownerEntry, const std::vector<tagBMPMENUINFO>& entries,
                         const SubMenuColours& colours)
    : ownerEntry_(ownerEntry), entries_(entries), colours_(colours) {}

CSubBmpMenu::~CSubBmpMenu() {
  for (CBitmapBtn* button : buttons_) win::ReleaseCapture(button);
}

void CSubBmpMenu::SetImages(const QRect& rect, const std::array<QImage, 4>& pictures) {
  // Only the width of the first picture counts; the rows are drawn here.
  const QImage first = pictures[0].isNull() ? QImage() : pictures[0].copy(rect);
  // Rows are drawn from colours, so a null or empty crop leaves the previous width in place.
  if (!first.isNull() && first.width() > 0) width_ = first.width();
}

void CSubBmpMenu::SetPosition(int x, int y) {
  // The column is moved up so it ends at the bottom of the work area under the point; the x is
  // kept.
  position_ = SubMenuPosition(QPoint(x, y), EntryCount(), ScreenWorkArea(QPoint(x, y)));
}

void CSubBmpMenu::Create(CBmpMenu* mainMenu) {
  mainMenu_ = mainMenu;
  funcmenu::SetMenuWindowFlags(this, mainMenu);
  // Rows past kMaxMenuEntries get no button, and the pictures are drawn just as tall as the rows
  // that do.
  const int count = std::min(EntryCount(), kMaxMenuEntries);
  normal_ = SubMenuNormalPicture(colours_, width_, count);
  highlight_ = SubMenuHighlightPicture(colours_, width_, count);
  setFixedSize(normal_.size());
  move(position_);
  for (int i = 0; i < count; ++i) {
    const QRect rect(0, kMenuEntryHeight * i, width_, kMenuEntryHeight);
    auto* button = new CBitmapBtn(this, i);
    button->Create(rect, i);
    // The buttons hold the addresses of normal_ and highlight_, so those members must not be
    // replaced while the buttons live.
    button->SetImages(rect, &normal_, &highlight_, &highlight_, &normal_);
    button->SetCaption(entries_[static_cast<size_t>(i)].text, 5, CBitmapBtn::kLeft);
    button->setFocusPolicy(Qt::NoFocus);
    buttons_.push_back(button);
  }
  show();
}

CBitmapBtn* CSubBmpMenu::EntryButton(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(index)]
                                                                 : nullptr;
}

void CSubBmpMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, normal_);
}

MessageResult CSubBmpMenu::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand) {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
      if (lParam == win::HandleOf(buttons_[static_cast<size_t>(i)])) {
        // The owner entry and row index travel in wParam, and the row's stored id is passed on as
        // lParam unchanged.
        win::PostMessage(mainMenu_, kMsgSubMenuChosen, MenuChoiceWParam(ownerEntry_, i),
                         entries_[static_cast<size_t>(i)].id);
        return 0;
      }
  }
  return Window::OnMessage(message, wParam, lParam);
}

}  // namespace qm27
