// Finding what to scroll sideways near the pointer: the window under it when
// it scrolls sideways itself, else a horizontal scroll bar among its
// children and siblings, with the layouts of a few well-known programs.
#pragma once

#include "qm27/hscroll/window_system.h"

namespace qm27::hscroll {

class CFindScrollBar {
 public:
  explicit CFindScrollBar(IWindowTree& tree) : tree_(tree) {}

  // The pointer position (screen coordinates) the search works from.
  void SetPoint(Point screen) { point_ = screen; }

  // The window to scroll for a pointer over `window`, or kNoWindow.
  WindowId findTarget(WindowId window);

  bool isHorizontalScroller(WindowId window);
  WindowId searchChildren(WindowId window);
  WindowId searchSiblings(WindowId window);
  bool isUsableWindow(WindowId window);
  // True when a window's ancestors include the desktop's icon view.
  bool isOnDesktop(WindowId window);

 private:
  WindowId HorizontalBarInScrollBarFrame(WindowId frame);
  WindowId ScrollBarNear(WindowId window);

  IWindowTree& tree_;
  Point point_;
};

}  // namespace qm27::hscroll
