// CMousePicturePage: the picture of the mouse with its nine programmable
// buttons marked. It edits nothing; the key define page highlights the
// button of the assignment row under the pointer, so the user sees which
// physical button a row configures.
#pragma once

#include <array>

#include "qm27/pagehost/page_host.h"

namespace qm27 {

class CBitmapBtn;

class CMousePicturePage : public CHostedPage {
  Q_OBJECT

 public:
  static constexpr int kButtons = 9;
  // Control identifier of button 0..8.
  static constexpr int ButtonId(int index) { return 5000 + index; }

  CMousePicturePage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent);

  // Highlights button 0..8 alone; any other index (-1: none) clears all nine.
  void HighlightButton(int index);

 protected:
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  std::array<CBitmapBtn*, kButtons> buttons_{};
};

}  // namespace qm27
