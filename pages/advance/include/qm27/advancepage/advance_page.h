// CAdvanceSettingPage: the report rate and fire speed of the bound profile,
// and the restore of every profile and the light table to their defaults
// after a warning.
#pragma once

#include <array>
#include <cstdint>

#include "qm27/pagehost/page_host.h"

namespace qm27 {

class CBitmapBtn;

// Report rates 125, 250, 500 and 1000 Hz are stored as 0..3.
inline constexpr int kReportRateCount = 4;
// The five fire speeds, slow to fast, as stored.
inline constexpr int kFireSpeedCount = 5;
inline constexpr std::array<uint8_t, kFireSpeedCount> kFireSpeeds = {2, 65, 125, 190, 255};

class CAdvanceSettingPage : public CHostedPage {
  Q_OBJECT

 public:
  // Control identifiers.
  static constexpr int ReportRateId(int rate) { return 3000 + rate; }
  static constexpr int FireSpeedId(int speed) { return 3010 + speed; }
  static constexpr int kIdRestore = 3020;

  CAdvanceSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent);

  // Edits binding.profile from now on (nothing while it is null) and shows it.
  void Bind(const PageBinding& binding) override;

 protected:
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  bool OnButton(LParam sender);
  void Restore();
  void ShowFireSpeed();
  void ShowReportRate();

  ProfileRecord* record_ = nullptr;
  std::array<CBitmapBtn*, kReportRateCount> reportRates_{};
  std::array<CBitmapBtn*, kFireSpeedCount> fireSpeeds_{};
  CBitmapBtn* restore_ = nullptr;
};

}  // namespace qm27
