/*
 * Implements the system page. It holds four markers with positions 0..10 and two switch buttons
 * that edit the bound ProfileRecord's pointer and wheel fields. Marker changes and button clicks
 * are written into the record at once by Store. Marker changes and clicks then redraw from the
 * record through Refresh, while slider-position messages only store. The two scroll fields are
 * kept one above their marker positions (1..11). Store and Refresh act only when a record is bound
 * and onePage_, the last control LoadSkin creates, exists.
 */
#include "qm27/systempage/system_page.h"

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/d_marker.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {

CSystemSettingPage::CSystemSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
    : CHostedPage(ini, PageRole::kSystem, host, parent) {}

bool CSystemSettingPage::LoadSkin() {
  if (!CHostedPage::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  doubleClick_ = CreateMarker(skin::kSliderbar_DoubleClickSpeed, kIdDoubleClick, pictures);
  pointerSpeed_ = CreateMarker(skin::kSliderbar_MouseMoveSpeed, kIdPointerSpeed, pictures);
  horizontalScroll_ = CreateMarker(skin::kSliderbar_MouseWheelHorizontalSpeed, kIdHorizontalScroll, pictures);
  verticalScroll_ = CreateMarker(skin::kSliderbar_WheelVerticalSpeed, kIdVerticalScroll, pictures);
  // All four markers share the range, so every value stored from a marker lies in 0..10, or in
  // 1..11 for the two scroll fields.
  for (CDMarker* marker : {doubleClick_, pointerSpeed_, horizontalScroll_, verticalScroll_})
    marker->SetRange(0, kMarkerMaximum);
  precision_ = CreateButton(skin::kKeyRect_MousePrecision, kIdPrecision, pictures);
  onePage_ = CreateButton(skin::kKeyRect_MouseWhellOnePage, kIdOnePage, pictures);
  return true;
}

void CSystemSettingPage::Bind(const PageBinding& binding) {
  record_ = binding.profile;
  Refresh();
}

MessageResult CSystemSettingPage::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  // onePage_ is created last, so a non-null onePage_ means LoadSkin finished. Without it, every
  // message goes to the base class.
  if (onePage_) {
    if (message == kMsgMarkerValue) {
      Store();
      Refresh();
      return 0;
    }
    // This stores without Refresh, so the markers keep their current display.
    if (message == kMsgSliderPosition) {
      Store();
      return 0;
    }
    // Only clicks from the two switches are handled here. Other commands go to the base class.
    if (message == kWmCommand && (lParam == win::HandleOf(precision_) || lParam == win::HandleOf(onePage_))) {
      CBitmapBtn* toggled = lParam == win::HandleOf(precision_) ? precision_ : onePage_;
      toggled->SetCheck(!toggled->GetCheck());
      Store();
      Refresh();
      return 0;
    }
  }
  return CHostedPage::OnMessage(message, wParam, lParam);
}

void CSystemSettingPage::Refresh() {
  if (!record_ || !onePage_) return;
  // A stored value outside 0..10 shows position 0.
  doubleClick_->SetValue(record_->doubleClickSpeed.get());
  pointerSpeed_->SetValue(record_->pointerSpeed.get());
  precision_->SetCheck(record_->enhancePointerPrecision.get() != 0);
  // Both scroll fields are stored one higher than their marker positions: a record value of 3
  // shows position 2.
  horizontalScroll_->SetValue(record_->horizontalScrollSpeed.get() - 1);
  verticalScroll_->SetValue(record_->wheelScrollLines.get() - 1);
  onePage_->SetCheck(record_->wheelScrollPage.get() != 0);
}

void CSystemSettingPage::Store() {
  if (!record_ || !onePage_) return;
  record_->doubleClickSpeed.set(doubleClick_->GetValue());
  record_->pointerSpeed.set(pointerSpeed_->GetValue());
  record_->enhancePointerPrecision.set(precision_->GetCheck() ? 1 : 0);
  // The rightmost position 10 therefore stores 11, and position 0 stores 1.
  record_->horizontalScrollSpeed.set(horizontalScroll_->GetValue() + 1);
  record_->wheelScrollLines.set(verticalScroll_->GetValue() + 1);
  record_->wheelScrollPage.set(onePage_->GetCheck() ? 1 : 0);
}

}  // namespace qm27
