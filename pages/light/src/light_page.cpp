#include "qm27/lightpage/light_page.h"

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/d_marker.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

// The colour buttons in the order the skin lists them (and they are created).
constexpr LightColourIndex kCreationOrder[kLightColourCount] = {kBlue,  kPink, kRed,  kOrange,
                                                                kGreen, kCyan, kWhite};
// When several colours were checked, the first of this order would count.
constexpr LightColourIndex kStoreOrder[kLightColourCount] = {kRed,   kOrange, kBlue, kPink,
                                                             kGreen, kCyan,   kWhite};
// Position k matches DpiId(k), dpiButtons_[k] and table entry k.
constexpr std::string_view kDpiKeys[kDpiValueCount] = {skin::kKeyDPI600,  skin::kKeyDPI1200,
                                                       skin::kKeyDPI2000, skin::kKeyDPI4000,
                                                       skin::kKeyDPI6000, skin::kKeyDPI8200};
// The colour stored while the colour cycle is checked.
constexpr Rgb kCycleColour{255, 255, 255};
// The colour stored when no colour button and no cycle is checked.
constexpr Rgb kNoColour{0, 0, 0};

}  // namespace

CLightSettingPage::CLightSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
    : CHostedPage(ini, PageRole::kLight, host, parent) {}

// If the base skin fails to load, this returns before any control exists, which leaves on_ null.
bool CLightSettingPage::LoadSkin() {
  if (!CHostedPage::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  on_ = CreateButton(skin::kKeyLightSwitchONRect, kIdOn, pictures);
  off_ = CreateButton(skin::kKeyLightSwitchOFFRect, kIdOff, pictures);
  full_ = CreateButton(skin::kKeyLightEffectTypeFullRect, kIdFull, pictures);
  breathing_ = CreateButton(skin::kKeyLightEffectTypeBreathingRect, kIdBreathing, pictures);
  for (LightColourIndex colour : kCreationOrder)
    colours_[colour] = CreateButton(kLightColours[colour].key, ColourId(colour), pictures);
  cycle_ = CreateButton(skin::kKeyCycleRect, kIdCycle, pictures);
  interrupt_ = CreateButton(skin::kInterruptOrNotRect, kIdInterrupt, pictures);
  for (int k = 0; k < kDpiValueCount; ++k) dpiButtons_[k] = CreateButton(kDpiKeys[k], DpiId(k), pictures);
  changeTime_ = CreateMarker(skin::kChangeTimeRect, kIdChangeTime, pictures);
  offTime_ = CreateMarker(skin::kOFFTimeRect, kIdOffTime, pictures);
  stayTime_ = CreateMarker(skin::kStayTimeRect, kIdStayTime, pictures);
  startTime_ = CreateMarker(skin::kStartTimeRect, kIdStartTime, pictures);
  // Time steps run from 0 to kMaxTimeStep.
  for (CDMarker* marker : {changeTime_, offTime_, stayTime_, startTime_}) marker->SetRange(0, kMaxTimeStep);

  // What the page shows until it is bound.
  on_->SetCheck(1);
  breathing_->SetCheck(1);
  colours_[kRed]->SetCheck(1);
  return true;
}

// A null lightTable leaves the page showing its checks, but Store and Refresh will not touch any
// table.
void CLightSettingPage::Bind(const PageBinding& binding) {
  table_ = binding.lightTable;
  Refresh();
}

MessageResult CLightSettingPage::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  // OnButton returns false for a sender that is not one of this page's buttons, so the command
  // goes on to CHostedPage.
  if (message == kWmCommand && on_ && OnButton(lParam)) return 0;
  if (message == kMsgMarkerValue && on_) {
    // A moved time marker is written to the entry at once and the page is redrawn from it.
    Store();
    Refresh();
    return 0;
  }
  return CHostedPage::OnMessage(message, wParam, lParam);
}

bool CLightSettingPage::OnButton(LParam sender) {
  // The lParam of a command carries the handle of the button that sent it.
  auto is = [sender](const CBitmapBtn* button) { return sender == win::HandleOf(button); };
  auto pick = [](CBitmapBtn* chosen, CBitmapBtn* other) {
    chosen->SetCheck(1);
    other->SetCheck(0);
  };
  if (is(on_)) {
    pick(on_, off_);
  } else if (is(off_)) {
    pick(off_, on_);
  } else if (is(full_)) {
    pick(full_, breathing_);
  } else if (is(breathing_)) {
    pick(breathing_, full_);
  } else if (is(cycle_)) {
    // The cycle and the seven colours exclude each other, so choosing the cycle clears every
    // colour.
    for (CBitmapBtn* colour : colours_) colour->SetCheck(0);
    cycle_->SetCheck(1);
  } else if (is(interrupt_)) {
    interrupt_->SetCheck(!interrupt_->GetCheck());
  } else {
    // Switching entries returns before Store, so the current checks are not copied into the newly
    // shown entry.
    for (int k = 0; k < kDpiValueCount; ++k) {
      if (is(dpiButtons_[k])) {
        // Another entry is shown; the table stays as it is.
        lightIndex_ = k;
        Refresh();
        return true;
      }
    }
    CBitmapBtn* colour = nullptr;
    for (CBitmapBtn* candidate : colours_)
      if (is(candidate)) colour = candidate;
    // The sender is none of this page's buttons; returning false lets CHostedPage handle it.
    if (!colour) return false;
    SelectColour(colour);
  }
  // Store runs before Refresh so the page shows what the table keeps, including on/off spread to
  // all entries.
  Store();
  Refresh();
  return true;
}

void CLightSettingPage::SelectColour(CBitmapBtn* colour) {
  // With a null argument no button matches, so every colour is cleared; Refresh uses this.
  for (CBitmapBtn* other : colours_) other->SetCheck(other == colour);
  cycle_->SetCheck(0);
}

void CLightSettingPage::Refresh() {
  // Both a table and loaded controls are needed.
  if (!table_ || !on_) return;
  const LightEntry& entry = table_->entries[lightIndex_];
  on_->SetCheck(IsLightOn(entry));
  off_->SetCheck(!IsLightOn(entry));
  breathing_->SetCheck(IsBreathing(entry));
  full_->SetCheck(!IsBreathing(entry));
  if (IsColourCycle(entry)) {
    for (CBitmapBtn* colour : colours_) colour->SetCheck(0);
    cycle_->SetCheck(1);
  } else {
    // A colour that is none of the seven leaves every button unchecked.
    SelectColour(nullptr);
    // A colour button is checked only when the entry's RGB matches its colour exactly.
    for (int colour = 0; colour < kLightColourCount; ++colour)
      if (kLightColours[colour].colour == LightColour(entry)) colours_[colour]->SetCheck(1);
  }
  interrupt_->SetCheck(IsInterruptSwitch(entry));
  // A time byte of 0 decodes to step -1, which the marker shows as 0.
  changeTime_->SetValue(ChangeTimeStep(entry));
  offTime_->SetValue(OffTimeStep(entry));
  stayTime_->SetValue(StayTimeStep(entry));
  startTime_->SetValue(StartTimeStep(entry));
  // Only the DPI button of the shown entry is checked.
  for (int k = 0; k < kDpiValueCount; ++k) dpiButtons_[k]->SetCheck(k == lightIndex_);
}

void CLightSettingPage::Store() {
  if (!table_ || !on_) return;
  LightEntry& entry = table_->entries[lightIndex_];
  const bool on = on_->GetCheck();
  // Bits 0..3 stay; on, effect and the rest are the page's.
  entry.control = static_cast<uint8_t>((on ? kLightOnBit : 0) | (entry.control & 0x0F));
  // Only breathing is written here. Full is whatever the entry holds after the line above.
  if (breathing_->GetCheck()) SetLightEffect(entry, kBreathingEffect);
  SetColourCycle(entry, cycle_->GetCheck());
  if (cycle_->GetCheck()) {
    SetLightColour(entry, kCycleColour);
  } else {
    Rgb colour = kNoColour;
    // The first checked colour in kStoreOrder is stored. With none checked, the colour is
    // kNoColour.
    for (LightColourIndex index : kStoreOrder) {
      if (colours_[index]->GetCheck()) {
        colour = kLightColours[index].colour;
        break;
      }
    }
    SetLightColour(entry, colour);
  }
  SetInterruptSwitch(entry, interrupt_->GetCheck());
  // Marker values are written back as time steps.
  SetChangeTimeStep(entry, changeTime_->GetValue());
  SetOffTimeStep(entry, offTime_->GetValue());
  SetStayTimeStep(entry, stayTime_->GetValue());
  SetStartTimeStep(entry, startTime_->GetValue());
  // On and off hold for the whole table.
  for (LightEntry& other : table_->entries) SetLightOn(other, on);
}

}  // namespace qm27
