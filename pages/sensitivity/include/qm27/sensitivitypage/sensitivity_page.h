// CSensitivityPage: the sensor settings of the bound profile.
//
// Six DPI levels, each set to one of the six DPI values, which level is
// current, and the X and Y pointer factors with a lock that keeps them equal.
// Every control is cut from the page's skin pictures, so the numbers the user
// sees are part of the pictures. Each click is written into the bound record
// at once and the page is redrawn from the record.
#pragma once

#include <array>
#include <cstdint>

#include "qm27/pagehost/page_host.h"

namespace qm27 {

class CBitmapBtn;
class CPngHSliderBar;

// The pointer factor codes: numerator in the high nibble, denominator in the
// low nibble, one per slider position 0..10 (1/10, 1/5, ..., 9/5, 2/1).
inline constexpr int kFactorPositions = 11;
inline constexpr std::array<uint8_t, kFactorPositions> kFactorCodes = {0x1A, 0x15, 0x25, 0x35, 0x45, 0x11,
                                                                       0x65, 0x75, 0x85, 0x95, 0x21};
// The slider position of a factor code; -1 for a code outside the table.
int FactorPosition(uint8_t code);
// The factor code of slider position 0..10; 0 for any other position.
uint8_t FactorCode(int position);

class CSensitivityPage : public CHostedPage {
  Q_OBJECT

 public:
  static constexpr int kLevels = 6;
  static constexpr int kValues = 6;

  // Control identifiers; levels and values count from 0.
  static constexpr int kIdLock = 1000;
  static constexpr int LevelSelectorId(int level) { return 1001 + level; }
  static constexpr int ValueChooserId(int level, int value) { return 1100 + level * 10 + value; }
  static constexpr int LevelCaptionId(int level) { return 1201 + level; }
  static constexpr int ValueCaptionId(int level, int value) { return 1300 + level * 10 + value; }
  static constexpr int kIdXSlider = 1400;
  static constexpr int kIdYSlider = 1401;

  CSensitivityPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent);

  // Edits binding.profile from now on (nothing while it is null) and shows it.
  void Bind(const PageBinding& binding) override;

 protected:
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  void CreateLevelGrid(const SkinPictures& pictures);
  void OnButton(LParam sender);
  void OnSlider(int position, LParam sender);
  void Refresh();
  void Store();

  ProfileRecord* record_ = nullptr;
  // Each level's DPI value index as last read from the record, and the current level.
  std::array<int, kLevels> levelValues_{};
  int currentLevel_ = 0;

  CPngHSliderBar* xSlider_ = nullptr;
  CPngHSliderBar* ySlider_ = nullptr;
  CBitmapBtn* lock_ = nullptr;
  std::array<CBitmapBtn*, kLevels> levelSelectors_{};
  std::array<std::array<CBitmapBtn*, kValues>, kLevels> valueChoosers_{};
};

}  // namespace qm27
