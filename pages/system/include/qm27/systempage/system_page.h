// CSystemSettingPage: the desktop pointer settings that belong to the bound
// profile: double-click speed, pointer speed and precision, vertical wheel
// lines (or a page per notch) and the amount of the horizontal scrolling the
// program does itself. The page only edits the record; the apply hands the
// values to the desktop.
#pragma once

#include "qm27/pagehost/page_host.h"

namespace qm27 {

class CBitmapBtn;
class CDMarker;

class CSystemSettingPage : public CHostedPage {
  Q_OBJECT

 public:
  // Every marker has positions 0..10.
  static constexpr int kMarkerMaximum = 10;

  // Control identifiers.
  static constexpr int kIdDoubleClick = 4000;
  static constexpr int kIdPointerSpeed = 4001;
  static constexpr int kIdHorizontalScroll = 4002;
  static constexpr int kIdVerticalScroll = 4003;
  static constexpr int kIdPrecision = 4010;
  static constexpr int kIdOnePage = 4011;

  CSystemSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent);

  // Edits binding.profile from now on (nothing while it is null) and shows it.
  void Bind(const PageBinding& binding) override;

 protected:
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  void Refresh();
  void Store();

  ProfileRecord* record_ = nullptr;
  CDMarker* doubleClick_ = nullptr;
  CDMarker* pointerSpeed_ = nullptr;
  CDMarker* horizontalScroll_ = nullptr;
  CDMarker* verticalScroll_ = nullptr;
  CBitmapBtn* precision_ = nullptr;
  CBitmapBtn* onePage_ = nullptr;
};

}  // namespace qm27
