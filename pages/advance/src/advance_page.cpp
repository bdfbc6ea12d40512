/*
 * Edits the fire speed and report rate of the profile the host binds, and resets every profile and
 * the light table after a warning. LoadSkin creates the buttons, Bind keeps the record pointer and
 * refreshes the checks, and each command goes through OnButton, which writes the record and
 * refreshes the row it touched. restore_ is created last, so while it is null the page has no
 * buttons and every method that touches them returns early.
 */
#include "qm27/advancepage/advance_page.h"

#include "qm27/controls/bitmap_btn.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

constexpr std::string_view kReportRateKeys[kReportRateCount] = {skin::kKeyRect_125HZ, skin::kKeyRect_250HZ,
                                                                skin::kKeyRect_500HZ, skin::kKeyRect_1000HZ};
// In the same order as kFireSpeeds, slow to fast.
constexpr std::string_view kFireSpeedKeys[kFireSpeedCount] = {
    skin::kKeyRect_FireSpeed1, skin::kKeyRect_FireSpeed2, skin::kKeyRect_FireSpeed3,
    skin::kKeyRect_FireSpeed4, skin::kKeyRect_FireSpeed5};

// The restore's question, opened over the middle of the main window.
class RestoreWarning : public CWarningDlg {
 public:
  RestoreWarning(const skin::CINIFile& ini, QWidget* owner)
      : CWarningDlg(ini, std::string(skin::kSectionRestoreWarningDialog), owner) {}

 protected:
  void OnInitDialog() override {
    CWarningDlg::OnInitDialog();
    CentreOnOwner();
  }
};

}  // namespace

CAdvanceSettingPage::CAdvanceSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
    : CHostedPage(ini, PageRole::kAdvance, host, parent) {}

bool CAdvanceSettingPage::LoadSkin() {
  if (!CHostedPage::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  for (int rate = 0; rate < kReportRateCount; ++rate)
    reportRates_[rate] = CreateButton(kReportRateKeys[rate], ReportRateId(rate), pictures);
  for (int speed = 0; speed < kFireSpeedCount; ++speed)
    fireSpeeds_[speed] = CreateButton(kFireSpeedKeys[speed], FireSpeedId(speed), pictures);
  restore_ = CreateButton(skin::kKeyRect_Restore, kIdRestore, pictures);
  return true;
}

// A null profile leaves every button unchecked, and later clicks change nothing but the checks.
void CAdvanceSettingPage::Bind(const PageBinding& binding) {
  record_ = binding.profile;
  ShowFireSpeed();
  ShowReportRate();
}

MessageResult CAdvanceSettingPage::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand && restore_ && OnButton(lParam)) return 0;
  return CHostedPage::OnMessage(message, wParam, lParam);
}

// Finds the sender by its window handle: a fire speed button stores its table value, so the third
// stores 125, while a report rate button stores its own index. Any other sender returns false and
// goes on to the base page.
bool CAdvanceSettingPage::OnButton(LParam sender) {
  for (int speed = 0; speed < kFireSpeedCount; ++speed) {
    if (sender != win::HandleOf(fireSpeeds_[speed])) continue;
    if (record_) record_->fireSpeed = kFireSpeeds[speed];
    ShowFireSpeed();
    return true;
  }
  for (int rate = 0; rate < kReportRateCount; ++rate) {
    if (sender != win::HandleOf(reportRates_[rate])) continue;
    if (record_) record_->reportRate = static_cast<uint8_t>(rate);
    ShowReportRate();
    return true;
  }
  if (sender == win::HandleOf(restore_)) {
    Restore();
    return true;
  }
  return false;
}

void CAdvanceSettingPage::Restore() {
  RestoreWarning warning(Ini(), Host().HostWindow());
  // Only OK restores; the files are written by the next apply.
  if (warning.DoModal() == win::kIdOk) Host().ResetAllProfilesAndRefresh();
}

// Checks only an exact match, so a stored 100 checks no button and stays until a fire speed button
// is clicked.
void CAdvanceSettingPage::ShowFireSpeed() {
  if (!restore_) return;
  for (int speed = 0; speed < kFireSpeedCount; ++speed)
    fireSpeeds_[speed]->SetCheck(record_ && record_->fireSpeed == kFireSpeeds[speed]);
}

void CAdvanceSettingPage::ShowReportRate() {
  if (!restore_) return;
  for (int rate = 0; rate < kReportRateCount; ++rate)
    reportRates_[rate]->SetCheck(record_ && record_->reportRate == rate);
}

}  // namespace qm27
