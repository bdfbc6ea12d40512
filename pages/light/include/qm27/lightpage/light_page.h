// CLightSettingPage: the mouse's light table, one entry per DPI value.
//
// The page shows one entry at a time, chosen with six DPI buttons: on or off
// (common to all six entries), steady or breathing, one of seven colours or
// the colour cycle, the interrupt switch and four time steps. The table is
// the main window's (one for all profiles); each click is written into it at
// once and the page is redrawn from it.
#pragma once

#include <array>
#include <string_view>

#include "qm27/light/light.h"
#include "qm27/pagehost/page_host.h"

namespace qm27 {

class CBitmapBtn;
class CDMarker;

// The seven colours the page offers, each with the skin key of its button.
struct LightColourChoice {
  std::string_view key;
  Rgb colour;
};
inline constexpr int kLightColourCount = 7;
inline constexpr std::array<LightColourChoice, kLightColourCount> kLightColours = {{
    {"KeyRedRect", {255, 0, 0}},
    {"KeyOrangeRect", {255, 255, 0}},
    {"KeyGreenRect", {0, 255, 0}},
    {"KeyCyanRect", {0, 255, 255}},
    {"KeyBlueRect", {0, 0, 255}},
    {"KeyPinkRect", {255, 0, 255}},
    {"KeyWhiteRect", {255, 255, 255}},
}};
// Indices into kLightColours.
enum LightColourIndex { kRed, kOrange, kGreen, kCyan, kBlue, kPink, kWhite };

class CLightSettingPage : public CHostedPage {
  Q_OBJECT

 public:
  // Control identifiers.
  static constexpr int kIdOn = 2000;
  static constexpr int kIdOff = 2001;
  static constexpr int kIdFull = 2002;
  static constexpr int kIdBreathing = 2003;
  static constexpr int ColourId(int colour) { return 2010 + colour; }  // colour: LightColourIndex
  static constexpr int kIdCycle = 2020;
  static constexpr int kIdInterrupt = 2021;
  static constexpr int DpiId(int dpiValueIndex) { return 2030 + dpiValueIndex; }
  static constexpr int kIdChangeTime = 2040;
  static constexpr int kIdOffTime = 2041;
  static constexpr int kIdStayTime = 2042;
  static constexpr int kIdStartTime = 2043;

  CLightSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent);

  // Edits binding.lightTable from now on (nothing while it is null) and
  // shows the entry of the DPI value chosen last.
  void Bind(const PageBinding& binding) override;
  int LightIndex() const { return lightIndex_; }

 protected:
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  bool OnButton(LParam sender);
  void SelectColour(CBitmapBtn* colour);
  void Refresh();
  void Store();

  LightTable* table_ = nullptr;
  int lightIndex_ = 0;

  CBitmapBtn* on_ = nullptr;
  CBitmapBtn* off_ = nullptr;
  CBitmapBtn* full_ = nullptr;
  CBitmapBtn* breathing_ = nullptr;
  std::array<CBitmapBtn*, kLightColourCount> colours_{};
  CBitmapBtn* cycle_ = nullptr;
  CBitmapBtn* interrupt_ = nullptr;
  std::array<CBitmapBtn*, kDpiValueCount> dpiButtons_{};
  CDMarker* changeTime_ = nullptr;
  CDMarker* offTime_ = nullptr;
  CDMarker* stayTime_ = nullptr;
  CDMarker* startTime_ = nullptr;
};

}  // namespace qm27
