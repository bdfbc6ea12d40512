/*
 * Implements the sensitivity page. LoadSkin builds two factor sliders, an X/Y lock, a six-by-six
 * grid of DPI level selectors and value choosers, and display-only captions. Button and slider
 * messages go to OnButton and OnSlider. These change the controls or levelValues_ and
 * currentLevel_, then call Store to write the whole page into the bound ProfileRecord and Refresh
 * to redraw every control from that record. Store and Refresh act only when a record is bound and
 * the skin has created the controls, so an unbound or unskinned page never writes. FactorCode and
 * FactorPosition convert between slider positions and the record's factor codes.
 */
#include "qm27/sensitivitypage/sensitivity_page.h"

#include <algorithm>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/png_slider.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

// Slider positions run 0..10, one per entry of kFactorCodes; position 5 is code 0x11.
constexpr int kSliderMaximum = kFactorPositions - 1;
// The display-only twin of each value chooser sits this far below it.
constexpr int kTwinOffset = 11;
constexpr int kTwinFontHeight = 10;
// A level nibble holds a DPI value index in its low three bits.
constexpr uint8_t kLevelValueMask = 0x07;

}  // namespace

int FactorPosition(uint8_t code) {
  // The search compares the codes themselves, not the fractions they stand for. So 0x2A (2/10) is
  // not found and gives -1, although it equals the table's 1/5.
  const auto* it = std::find(kFactorCodes.begin(), kFactorCodes.end(), code);
  return it == kFactorCodes.end() ? -1 : static_cast<int>(it - kFactorCodes.begin());
}

// Position 5 gives 0x11; -1 and 11 give 0, which no table entry holds.
uint8_t FactorCode(int position) {
  return position >= 0 && position < kFactorPositions ? kFactorCodes[static_cast<size_t>(position)] : 0;
}

CSensitivityPage::CSensitivityPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
    : CHostedPage(ini, PageRole::kSensitivity, host, parent) {}

bool CSensitivityPage::LoadSkin() {
  // If the base load fails, the page returns before any control exists. Every pointer then stays
  // null, which is what the guards in OnMessage, Refresh and Store test for.
  if (!CHostedPage::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();

  xSlider_ = CreateSlider(skin::kSliderbar_CPI_X_Rect, skin::kSliderDownBKImage, kIdXSlider, pictures);
  xSlider_->SetRange(0, kSliderMaximum);
  xSlider_->SetThumbAlignment(0);
  ySlider_ = CreateSlider(skin::kSliderbar_CPI_Y_Rect, skin::kSliderUpBKImage, kIdYSlider, pictures);
  ySlider_->SetRange(0, kSliderMaximum);
  ySlider_->SetThumbAlignment(1);
  // Only Y is set here. With the first selector checked below, this is what a page shows before
  // any record is bound.
  ySlider_->SetPos(0);
  lock_ = CreateButton(skin::kKey_X_Y_SYN_Rect, kIdLock, pictures);
  CreateLevelGrid(pictures);
  levelSelectors_[0]->SetCheck(1);
  return true;
}

// Skin keys count levels and values from 1, while the identifiers count from 0. So level 0 uses
// the skin key for level 1.
void CSensitivityPage::CreateLevelGrid(const SkinPictures& pictures) {
  for (int level = 0; level < kLevels; ++level)
    levelSelectors_[level] = CreateButton(skin::KeyDPIRectName(level + 1), LevelSelectorId(level), pictures);
  for (int level = 0; level < kLevels; ++level)
    for (int value = 0; value < kValues; ++value)
      valueChoosers_[level][value] =
          CreateButton(skin::KeyDPILevelName(level + 1, value + 1), ValueChooserId(level, value), pictures);

  // Display only: the level captions, and under each value chooser its
  // label. Neither reacts to the pointer; the page never changes them.
  for (int level = 0; level < kLevels; ++level)
    CreateButton(skin::KeyDPIEditRectName(level + 1), LevelCaptionId(level), pictures)
        ->SetPressedLook(false, false);
  for (int level = 0; level < kLevels; ++level) {
    for (int value = 0; value < kValues; ++value) {
      // Each twin takes its chooser's skin rectangle moved down by kTwinOffset and cuts its
      // pictures from the moved rectangle, so it shows the label drawn under the chooser.
      const QRect rect = ReadRect(skin::KeyDPILevelName(level + 1, value + 1)).translated(0, kTwinOffset);
      auto* twin = new CBitmapBtn(this, ValueCaptionId(level, value));
      twin->Create(ToClient(rect), ValueCaptionId(level, value));
      twin->SetImages(rect, &pictures.normal, &pictures.over, &pictures.down, &pictures.disabled);
      twin->SetFontHeight(kTwinFontHeight);
      twin->SetPressedLook(false, false);
    }
  }
}

void CSensitivityPage::Bind(const PageBinding& binding) {
  record_ = binding.profile;
  Refresh();
}

MessageResult CSensitivityPage::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  // lock_ and xSlider_ are set only by a completed LoadSkin, so messages to an unskinned page fall
  // through to the base class.
  if (message == kWmCommand && lock_) {
    OnButton(lParam);
    return 0;
  }
  if (message == kMsgSliderPosition && xSlider_) {
    OnSlider(static_cast<int>(wParam), lParam);
    return 0;
  }
  return CHostedPage::OnMessage(message, wParam, lParam);
}

// currentLevel_ is first read from the selectors, and a clicked selector then overrides it. For
// example, clicking selector 2 while 5 is checked makes Store write 2 as the current level.
void CSensitivityPage::OnButton(LParam sender) {
  // The selectors show the current level; the last checked one counts.
  for (int level = 0; level < kLevels; ++level)
    if (levelSelectors_[level]->GetCheck()) currentLevel_ = level;

  if (sender == win::HandleOf(lock_)) {
    // The new lock state reaches the record through Store below. Refresh then moves Y to X's
    // position on screen only.
    lock_->SetCheck(!lock_->GetCheck());
  } else {
    bool known = false;
    // A selector match leaves through both the break and !known. A chooser match stores and
    // returns at once.
    for (int level = 0; level < kLevels && !known; ++level) {
      if (sender == win::HandleOf(levelSelectors_[level])) {
        currentLevel_ = level;
        known = true;
        break;
      }
      for (int value = 0; value < kValues; ++value) {
        if (sender == win::HandleOf(valueChoosers_[level][value])) {
          // Only this row's value changes. currentLevel_ keeps what the selectors showed, so a
          // choice in another row never moves the current level.
          levelValues_[level] = value;
          Store();
          Refresh();
          return;
        }
      }
    }
    if (!known) return;  // a display-only button: nothing to do
  }
  Store();
  Refresh();
}

void CSensitivityPage::OnSlider(int position, LParam sender) {
  CPngHSliderBar* other = nullptr;
  if (sender == win::HandleOf(xSlider_))
    other = ySlider_;
  else if (sender == win::HandleOf(ySlider_))
    other = xSlider_;
  else
    return;
  // With the lock checked, the other slider follows before Store runs, so both factor codes are
  // written equal. Refresh then reads them back.
  if (lock_->GetCheck()) other->SetPos(position);
  Store();
  Refresh();
}

void CSensitivityPage::Refresh() {
  // xSlider_ stands for the whole control set, which exists only after LoadSkin.
  if (!record_ || !xSlider_) return;
  // A code outside the table has no position; the slider then shows its minimum.
  xSlider_->SetPos(FactorPosition(record_->sensitivityX));
  ySlider_->SetPos(FactorPosition(record_->sensitivityY));

  // Only the low three bits count, so nibble 0xC (12) reads as 4. Nibble 0xF reads as 7, which no
  // chooser matches, so that row shows none checked.
  for (int level = 0; level < kLevels; ++level)
    levelValues_[level] = DpiLevelValue(*record_, level) & kLevelValueMask;
  currentLevel_ = record_->currentDpiLevel;

  for (int level = 0; level < kLevels; ++level) {
    levelSelectors_[level]->SetCheck(level == currentLevel_);
    for (int value = 0; value < kValues; ++value)
      valueChoosers_[level][value]->SetCheck(value == levelValues_[level]);
  }
  lock_->SetCheck(record_->xySync);
  // Y only shows X's position, and the second SetPos leaves X where it was. The record's Y code
  // stays unchanged until the next Store writes X's code into it.
  if (record_->xySync) {
    ySlider_->SetPos(xSlider_->GetPos());
    xSlider_->SetPos(ySlider_->GetPos());
  }
}

void CSensitivityPage::Store() {
  if (!record_ || !xSlider_) return;
  // A slider left at position 0 by an unknown code now writes 0x1A over that code.
  record_->sensitivityX = FactorCode(xSlider_->GetPos());
  record_->sensitivityY = FactorCode(ySlider_->GetPos());
  // Two levels share each byte, with the odd level in the high nibble. For example, levels 2 and 3
  // at values 4 and 3 give (3 << 4) + 4 = 0x34 in dpiLevels[1]. Values are already masked to 0..7,
  // so a nibble never spills.
  for (int k = 0; k < kLevels / 2; ++k)
    record_->dpiLevels[k] = static_cast<uint8_t>((levelValues_[2 * k + 1] << 4) + levelValues_[2 * k]);
  record_->currentDpiLevel = static_cast<uint8_t>(currentLevel_);
  record_->xySync = lock_->GetCheck() ? 1 : 0;
}

}  // namespace qm27
