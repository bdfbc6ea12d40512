#include "qm27/hscroll/mouse_function.h"

#include <cstdlib>

#include "qm27/hscroll/find_scroll_bar.h"

namespace qm27::hscroll {

namespace {

constexpr const char* kSpreadsheetClass = "EXCEL7";
constexpr const char* kBrowserClass = "MozillaWindowClass";
constexpr const char* kHtmlViewClass = "Internet Explorer_Server";
constexpr const char* kDesktopIconsClass = "SysListView32";
// Pixels an HTML view scrolls per line.
constexpr int kHtmlLinePixels = 10;
// Where the spreadsheet's sheet tab scroller is clicked, from its left edge.
constexpr int kSpreadsheetClickOffset = 5;

}  // namespace

void CMouseFunction::HorizontalScroll(int lines) {
  if (lines == 0) return;
  const bool left = lines < 0;
  const int count = std::abs(lines);
  const Point pointer = input_.PointerPosition();
  const WindowId window = tree_.WindowAt(pointer);
  const std::string name = tree_.ClassName(window);

  CFindScrollBar finder(tree_);
  if (name == kDesktopIconsClass && finder.isOnDesktop(window)) return;
  if (window == tree_.Desktop()) return;

  finder.SetPoint(pointer);
  const WindowId target = finder.findTarget(window);
  if (target == kNoWindow) return;
  const Rect r = tree_.ScreenRect(target);

  if (name == kSpreadsheetClass) {
    // Both directions are clicked near the left edge: the sheet's own
    // buttons sit there.
    const int x = left ? r.left - kSpreadsheetClickOffset : r.left + kSpreadsheetClickOffset;
    input_.MovePointer({x, r.top + kSpreadsheetClickOffset});
    const bool swapped = input_.ButtonsSwapped();
    for (int i = 0; i < count; ++i) input_.ClickPrimaryButton(swapped);
    input_.MovePointer(pointer);
    return;
  }
  if (name == kBrowserClass) {
    const uintptr_t key = left ? kKeyLeft : kKeyRight;
    input_.PostMessage(target, kMessageKeyDown, key, kArrowKeyDownArgument);
    input_.PostMessage(target, kMessageKeyUp, key, kArrowKeyUpArgument);
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (name == kHtmlViewClass)
      HtmlViewScroll(1, left);
    else
      input_.PostMessage(window, kMessageHorizontalScroll, left ? kScrollLineLeft : kScrollLineRight,
                         static_cast<intptr_t>(target));
  }
}

void CMouseFunction::HtmlViewScroll(int lines, bool left) {
  const WindowId window = tree_.WindowAt(input_.PointerPosition());
  if (tree_.ClassName(window) != kHtmlViewClass) return;
  const int dx = (left ? -kHtmlLinePixels : kHtmlLinePixels) * lines;
  if (input_.ScrollHtmlView(window, dx) != HtmlViewScroll::kFailed || lines <= 0) return;
  for (int i = 0; i < lines; ++i)
    input_.SendMessage(window, kMessageHorizontalScroll, left ? kScrollLineLeft : kScrollLineRight, 0);
}

}  // namespace qm27::hscroll
