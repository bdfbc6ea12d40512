#include "qm27/hscroll/find_scroll_bar.h"

#include <gtest/gtest.h>

#include "fake_desktop.h"

namespace qm27::hscroll {
namespace {

using testing::FakeDesktop;
constexpr WindowId kDesktop = FakeDesktop::kDesktopWindow;

class FindScrollBarTest : public ::testing::Test {
 protected:
  WindowId Frame(const char* className = "Frame", uint32_t style = 0) {
    return desktop_.Add(kDesktop, className, {0, 0, 800, 600}, style);
  }
  WindowId Target(WindowId window, Point pointer = {100, 100}) {
    finder_.SetPoint(pointer);
    return finder_.findTarget(window);
  }

  FakeDesktop desktop_;
  CFindScrollBar finder_{desktop_};
};

TEST_F(FindScrollBarTest, DesktopIconsAndTheDesktopAreNotUsable) {
  const WindowId shell = desktop_.Add(kDesktop, "Progman", {0, 0, 1920, 1080});
  const WindowId view = desktop_.Add(shell, "SHELLDLL_DefView", {0, 0, 1920, 1080});
  const WindowId icons = desktop_.Add(view, "SysListView32", {0, 0, 1920, 1080}, kStyleHorizontalScroll);
  const WindowId listElsewhere =
      desktop_.Add(Frame(), "SysListView32", {0, 0, 800, 600}, kStyleHorizontalScroll);

  EXPECT_TRUE(finder_.isOnDesktop(icons));
  EXPECT_FALSE(finder_.isOnDesktop(listElsewhere));
  EXPECT_FALSE(finder_.isUsableWindow(icons));
  EXPECT_FALSE(finder_.isUsableWindow(kDesktop));
  EXPECT_FALSE(finder_.isUsableWindow(kNoWindow));
  EXPECT_TRUE(finder_.isUsableWindow(listElsewhere));
  EXPECT_EQ(Target(icons), kNoWindow);
  EXPECT_EQ(Target(listElsewhere), listElsewhere);
}

TEST_F(FindScrollBarTest, WhatScrollsSideways) {
  struct Case {
    const char* className;
    Rect rect;
    uint32_t style;
    int pointerX;
    bool expected;
  };
  const Case cases[] = {
      {"Internet Explorer_Server", {0, 0, 10, 100}, 0, 500, true},
      {"ScrollBar", {0, 500, 700, 517}, 0, 100, true},
      {"ScrollBar", {0, 500, 700, 517}, 0, 700, false},  // pointer at or past its right edge
      {"NUIScrollbar", {0, 500, 700, 517}, 0, 699, true},
      {"ScrollBar", {700, 0, 717, 500}, 0, 100, false},                 // a vertical bar
      {"ScrollBar", {0, 0, 20, 20}, kStyleHorizontalScroll, 5, false},  // square: the style does not count
      {"Edit", {0, 0, 100, 20}, kStyleHorizontalScroll, 5, true},
      {"Edit", {0, 0, 100, 20}, 0, 5, false},
      {"scrollbar", {0, 500, 700, 517}, 0, 100, false},  // class names are case-sensitive
  };
  for (const Case& c : cases) {
    const WindowId w = desktop_.Add(kDesktop, c.className, c.rect, c.style);
    finder_.SetPoint({c.pointerX, 0});
    EXPECT_EQ(finder_.isHorizontalScroller(w), c.expected) << c.className << " at x=" << c.pointerX;
  }
}

TEST_F(FindScrollBarTest, AWindowThatScrollsSidewaysWithoutAChildAtThePointerIsItsOwnTarget) {
  const WindowId frame = Frame("Notepad", kStyleHorizontalScroll);
  desktop_.Add(frame, "Edit", {300, 300, 400, 400});
  EXPECT_EQ(Target(frame, {100, 100}), frame);
}

TEST_F(FindScrollBarTest, TheChildAtThePointerWhenItScrollsSideways) {
  const WindowId frame = Frame();
  const WindowId view = desktop_.Add(frame, "View", {0, 0, 800, 580}, kStyleHorizontalScroll);
  EXPECT_EQ(Target(frame), view);
}

TEST_F(FindScrollBarTest, ABrowserWindowScrollsThroughItsParent) {
  const WindowId frame = Frame("MozillaWindowClass");
  const WindowId content = desktop_.Add(frame, "MozillaWindowClass", {0, 0, 800, 600});
  EXPECT_EQ(Target(frame), frame);
  EXPECT_EQ(content, desktop_.ChildAt(frame, {100, 100}));
}

TEST_F(FindScrollBarTest, AHorizontalBarAmongTheChildrenOrSiblings) {
  const WindowId frame = Frame();
  const WindowId pane = desktop_.Add(frame, "Pane", {0, 0, 800, 580});
  desktop_.Add(frame, "ScrollBar", {780, 0, 797, 580});  // vertical: skipped
  const WindowId bar = desktop_.Add(frame, "ScrollBar", {0, 580, 780, 597});
  EXPECT_EQ(Target(frame), bar) << "found among the siblings of the pane " << pane;
}

TEST_F(FindScrollBarTest, TheDocumentReadersBarFrameGivesItsHorizontalBar) {
  const WindowId frame = Frame();
  desktop_.Add(frame, "AVL_AVView", {0, 0, 800, 580});
  const WindowId vertical = desktop_.Add(frame, "AVL_AVScrollBar", {780, 0, 800, 580});
  desktop_.Add(vertical, "ScrollBar", {780, 0, 800, 580}, kScrollBarVertical);
  const WindowId horizontal = desktop_.Add(frame, "AVL_AVScrollBar", {0, 580, 780, 600});
  const WindowId bar = desktop_.Add(horizontal, "ScrollBar", {0, 580, 780, 600});
  EXPECT_EQ(Target(frame), bar);
}

TEST_F(FindScrollBarTest, EarlierSiblingsAndTheirMfcChildrenAreSearchedToo) {
  const WindowId frame = Frame();
  const WindowId host = desktop_.Add(frame, "AfxWnd42", {0, 400, 800, 600});
  desktop_.Add(host, "Static", {0, 400, 100, 420});
  const WindowId bar = desktop_.Add(host, "ScrollBar", {0, 580, 780, 597});
  desktop_.Add(frame, "Pane", {0, 0, 800, 400});
  EXPECT_EQ(Target(frame, {100, 100}), bar);
}

TEST_F(FindScrollBarTest, AnExplorerViewLooksInItsFirstTwoChildren) {
  const WindowId frame = Frame();
  const WindowId view = desktop_.Add(frame, "DirectUIHWND", {0, 0, 800, 600});
  const WindowId first = desktop_.Add(view, "CtrlNotifySink", {0, 0, 10, 10});
  desktop_.Add(first, "Static", {0, 0, 10, 10});
  const WindowId second = desktop_.Add(view, "CtrlNotifySink", {0, 0, 800, 600});
  const WindowId list = desktop_.Add(second, "SysListView32", {0, 0, 800, 600}, kStyleHorizontalScroll);
  EXPECT_EQ(Target(frame), list);
}

TEST_F(FindScrollBarTest, AScrollBarUnderThePointerThatIsNotHorizontalEndsTheSearch) {
  const WindowId frame = Frame();
  desktop_.Add(frame, "ScrollBar", {0, 0, 17, 600});
  desktop_.Add(frame, "ScrollBar", {17, 580, 800, 597});
  EXPECT_EQ(Target(frame, {5, 100}), kNoWindow);
}

TEST_F(FindScrollBarTest, ADrawingPaneTakesTheFirstHorizontalBarRoughlyAsWideAsItself) {
  const WindowId frame = Frame();
  const WindowId area = desktop_.Add(frame, "Area", {0, 0, 800, 600});
  const WindowId pane = desktop_.Add(area, "paneClassDC", {100, 0, 700, 560});
  const WindowId holder = desktop_.Add(frame, "Holder", {0, 560, 800, 600});
  desktop_.Add(holder, "ScrollBar", {0, 570, 790, 587});  // sticks out 100 px on the left
  const WindowId bar = desktop_.Add(holder, "ScrollBar", {80, 580, 720, 597});  // within 25 px
  // The search starts from the pane under the pointer, whose parent is `area`;
  // the bars sit elsewhere in the frame, so nothing is found there...
  EXPECT_EQ(Target(pane, {300, 100}), kNoWindow);
  // ...while a pane directly in the frame finds the bar among the frame's descendants.
  const WindowId visio = desktop_.Add(frame, "VISIOG", {100, 0, 700, 560});
  EXPECT_EQ(Target(visio, {300, 100}), bar);
}

}  // namespace
}  // namespace qm27::hscroll
