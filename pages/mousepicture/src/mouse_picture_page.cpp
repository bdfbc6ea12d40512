#include "qm27/mousepicturepage/mouse_picture_page.h"

#include "qm27/controls/bitmap_btn.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {

CMousePicturePage::CMousePicturePage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
    : CHostedPage(ini, PageRole::kMousePicture, host, parent) {}

bool CMousePicturePage::LoadSkin() {
  if (!CHostedPage::LoadSkin()) return false;
  // Highlighted and hovered both show the down picture; only the highlight
  // ever does, since neither a press nor hovering changes a button's look.
  const QImage normal = LoadImageKey(skin::kNormalImage);
  const QImage down = LoadImageKey(skin::kDownImage);
  for (int index = 0; index < kButtons; ++index) {
    const QRect rect = ReadRect(skin::KeyImageRectName(index));
    auto* button = new CBitmapBtn(this, ButtonId(index));
    button->Create(ToClient(rect), ButtonId(index));
    button->SetImages(rect, &normal, &down, &down, &normal);
    button->SetPressedLook(false, false);
    buttons_[index] = button;
  }
  return true;
}

void CMousePicturePage::HighlightButton(int index) {
  for (int other = 0; other < kButtons; ++other)
    if (buttons_[other]) buttons_[other]->SetCheck(other == index);
}

MessageResult CMousePicturePage::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand) {
    for (CBitmapBtn* button : buttons_) {
      if (button && lParam == win::HandleOf(button)) {
        // A click on the picture counts as a press on the main window's
        // background, at its origin and with no key held.
        win::PostLeftPressToParent(this, mapFromParent(QPoint(0, 0)), Qt::NoButton, Qt::NoModifier);
        return 0;
      }
    }
  }
  return CHostedPage::OnMessage(message, wParam, lParam);
}

}  // namespace qm27
