#include "qm27/hscroll/find_scroll_bar.h"

#include <string>

namespace qm27::hscroll {

namespace {

// Class names of the windows and programs the search knows.
constexpr const char* kScrollBarClass = "ScrollBar";
constexpr const char* kOfficeScrollBarClass = "NUIScrollbar";
constexpr const char* kReaderScrollBarFrameClass = "AVL_AVScrollBar";
constexpr const char* kHtmlViewClass = "Internet Explorer_Server";
constexpr const char* kBrowserClass = "MozillaWindowClass";
constexpr const char* kExplorerViewClass = "DirectUIHWND";
constexpr const char* kDesktopIconsClass = "SysListView32";
constexpr const char* kDesktopClass = "Progman";
constexpr const char* kMfcWindowClasses[] = {"AfxWnd70", "AfxWnd42"};
constexpr const char* kDrawingPaneClasses[] = {"paneClassDC", "VISIOG"};
// How far a drawing pane's scroll bar may stick out beyond the pane.
constexpr int kPaneBarSlack = 25;

bool IsScrollBarClass(const std::string& name) {
  return name == kScrollBarClass || name == kOfficeScrollBarClass;
}

}  // namespace

bool CFindScrollBar::isOnDesktop(WindowId window) {
  for (WindowId parent = tree_.Parent(window); parent != kNoWindow; parent = tree_.Parent(parent)) {
    if (tree_.ClassName(parent) == kDesktopClass) return true;
  }
  return false;
}

bool CFindScrollBar::isUsableWindow(WindowId window) {
  if (window == kNoWindow || window == tree_.Desktop()) return false;
  return !(tree_.ClassName(window) == kDesktopIconsClass && isOnDesktop(window));
}

bool CFindScrollBar::isHorizontalScroller(WindowId window) {
  const std::string name = tree_.ClassName(window);
  if (name == kHtmlViewClass) return true;
  if (IsScrollBarClass(name)) {
    const Rect r = tree_.ScreenRect(window);
    return r.Width() > r.Height() && point_.x < r.right;
  }
  return (tree_.Style(window) & kStyleHorizontalScroll) != 0;
}

WindowId CFindScrollBar::searchChildren(WindowId window) {
  const WindowId child = tree_.FirstChild(window);
  if (child == kNoWindow) return kNoWindow;
  if (isHorizontalScroller(child)) return child;
  return searchSiblings(child);
}

// A scroll bar frame of the document reader holds its bar as first child.
WindowId CFindScrollBar::HorizontalBarInScrollBarFrame(WindowId frame) {
  const WindowId bar = tree_.FirstChild(frame);
  if (bar == kNoWindow || tree_.ClassName(bar) != kScrollBarClass) return kNoWindow;
  if (tree_.Style(bar) & (kScrollBarVertical | kScrollBarSizeBox)) return kNoWindow;
  return bar;
}

WindowId CFindScrollBar::searchSiblings(WindowId window) {
  for (WindowId s = tree_.NextSibling(window); s != kNoWindow; s = tree_.NextSibling(s)) {
    const std::string name = tree_.ClassName(s);
    if (name == kReaderScrollBarFrameClass) {
      if (const WindowId bar = HorizontalBarInScrollBarFrame(s)) return bar;
    } else if (IsScrollBarClass(name) && isHorizontalScroller(s)) {
      return s;
    }
  }
  for (WindowId s = tree_.PreviousSibling(window); s != kNoWindow; s = tree_.PreviousSibling(s)) {
    const std::string name = tree_.ClassName(s);
    if (name == kReaderScrollBarFrameClass) {
      if (const WindowId bar = HorizontalBarInScrollBarFrame(s)) return bar;
    } else if (IsScrollBarClass(name)) {
      if (isHorizontalScroller(s)) return s;
    } else if (name == kMfcWindowClasses[0] || name == kMfcWindowClasses[1]) {
      if (const WindowId found = searchChildren(s)) return found;
    }
  }
  return kNoWindow;
}

// Drawing programs keep their scroll bars beside the pane, somewhere among
// the pane's parent's descendants: the first horizontal one roughly as wide.
WindowId CFindScrollBar::ScrollBarNear(WindowId pane) {
  const Rect reference = tree_.ScreenRect(pane);
  for (const WindowId d : tree_.Descendants(tree_.Parent(pane))) {
    if (!IsScrollBarClass(tree_.ClassName(d)) || !isHorizontalScroller(d)) continue;
    const Rect r = tree_.ScreenRect(d);
    if (r.left >= reference.left - kPaneBarSlack && r.right <= reference.right + kPaneBarSlack) return d;
  }
  return kNoWindow;
}

WindowId CFindScrollBar::findTarget(WindowId window) {
  if (!isUsableWindow(window)) return kNoWindow;
  WindowId hit = tree_.ChildAt(window, point_);
  if (hit == kNoWindow) hit = window;
  const std::string name = tree_.ClassName(hit);

  WindowId candidate = isHorizontalScroller(hit) ? hit : kNoWindow;
  if (name == kBrowserClass) candidate = tree_.Parent(hit);
  if (name == kExplorerViewClass) {
    const WindowId first = tree_.FirstChild(hit);
    const WindowId second = first != kNoWindow ? tree_.NextSibling(first) : kNoWindow;
    if (candidate == kNoWindow && first != kNoWindow) candidate = searchChildren(first);
    if (candidate == kNoWindow && second != kNoWindow) candidate = searchChildren(second);
  }
  if (name != kScrollBarClass) {
    if (candidate != kNoWindow) return candidate;
    candidate = searchChildren(hit);
    if (candidate == kNoWindow) candidate = searchSiblings(hit);
  }
  if (candidate != kNoWindow) return candidate;
  if (name == kDrawingPaneClasses[0] || name == kDrawingPaneClasses[1]) return ScrollBarNear(hit);
  return kNoWindow;
}

}  // namespace qm27::hscroll
