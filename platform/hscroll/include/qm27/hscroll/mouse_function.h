// Scrolling the window under the pointer sideways, one action per object.
#pragma once

#include "qm27/hscroll/window_system.h"

namespace qm27::hscroll {

class CMouseFunction {
 public:
  CMouseFunction(IWindowTree& tree, IDesktopInput& input) : tree_(tree), input_(input) {}

  // Scrolls by `lines`: negative to the left, positive to the right, 0 not at all.
  void HorizontalScroll(int lines);

  // Scrolls the HTML view under the pointer by `lines` lines to one side.
  void HtmlViewScroll(int lines, bool left);

 private:
  IWindowTree& tree_;
  IDesktopInput& input_;
};

}  // namespace qm27::hscroll
