// The window system as horizontal scrolling sees it: a tree of windows with
// class names, styles and rectangles, and the input and messages the scroll
// sends. The desktop backends implement it; tests use a tree of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm27::hscroll {

using WindowId = uint64_t;
inline constexpr WindowId kNoWindow = 0;

struct Point {
  int x = 0;
  int y = 0;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Window styles the search looks at.
inline constexpr uint32_t kStyleHorizontalScroll = 0x00100000;  // the window scrolls sideways
inline constexpr uint32_t kScrollBarVertical = 0x0001;          // a scroll bar control's style bits
inline constexpr uint32_t kScrollBarSizeBox = 0x0008;

// Messages and their arguments posted to the window to scroll.
inline constexpr uint32_t kMessageKeyDown = 0x0100;
inline constexpr uint32_t kMessageKeyUp = 0x0101;
inline constexpr uint32_t kMessageHorizontalScroll = 0x0114;
inline constexpr uintptr_t kScrollLineLeft = 0;
inline constexpr uintptr_t kScrollLineRight = 1;
inline constexpr uintptr_t kKeyLeft = 0x25;
inline constexpr uintptr_t kKeyRight = 0x27;
inline constexpr intptr_t kArrowKeyDownArgument = 0x004B0001;
inline constexpr intptr_t kArrowKeyUpArgument = static_cast<intptr_t>(0xC04B0001u);

class IWindowTree {
 public:
  virtual ~IWindowTree() = default;
  virtual WindowId Desktop() = 0;
  // The deepest visible window at a screen point.
  virtual WindowId WindowAt(Point screen) = 0;
  // The direct child of `parent` at a screen point, or kNoWindow.
  virtual WindowId ChildAt(WindowId parent, Point screen) = 0;
  virtual std::string ClassName(WindowId window) = 0;
  virtual uint32_t Style(WindowId window) = 0;
  virtual Rect ScreenRect(WindowId window) = 0;
  virtual WindowId Parent(WindowId window) = 0;
  virtual WindowId FirstChild(WindowId window) = 0;
  // Siblings in z-order, top first.
  virtual WindowId NextSibling(WindowId window) = 0;
  virtual WindowId PreviousSibling(WindowId window) = 0;
  // Every descendant of `window`, depth first, in z-order.
  virtual std::vector<WindowId> Descendants(WindowId window) = 0;
};

// What scrolling an embedded HTML view came to.
enum class HtmlViewScroll {
  kUnavailable,  // no accessibility support or no document behind the window
  kScrolled,
  kFailed,  // the document refused to scroll
};

class IDesktopInput {
 public:
  virtual ~IDesktopInput() = default;
  virtual Point PointerPosition() = 0;
  virtual void MovePointer(Point screen) = 0;
  virtual bool ButtonsSwapped() = 0;
  // A press and release of the primary button where the pointer is; with
  // swapped buttons the right button's events are the primary ones.
  virtual void ClickPrimaryButton(bool swapped) = 0;
  virtual void PostMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void SendMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // Scrolls the document of an HTML view by dx pixels.
  virtual HtmlViewScroll ScrollHtmlView(WindowId window, int dx) = 0;
};

}  // namespace qm27::hscroll
