/*
 * Checks how CMouseFunction turns a sideways scroll amount into actions on a FakeDesktop. The
 * FakeDesktop serves as both constructor arguments and records each action as a text line in
 * `calls`. Each test puts a window of a chosen class and style under the pointer and scrolls. It
 * then compares the recorded lines: posted or sent messages, key presses, html document scrolls,
 * or pointer moves and clicks.
 */
#include "qm27/hscroll/mouse_function.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_desktop.h"

namespace qm27::hscroll {
namespace {

using ::testing::ElementsAre;
using testing::FakeDesktop;
using ::testing::IsEmpty;
constexpr WindowId kDesktop = FakeDesktop::kDesktopWindow;

class MouseFunctionTest : public ::testing::Test {
 protected:
  // A top-level window of `className` under the pointer.
  WindowId PointAt(const char* className, uint32_t style = 0) {
    // Every window made here has the rectangle 10,20 to 810,620, and the spreadsheet test derives
    // its click point from it.
    const WindowId w = desktop_.Add(kDesktop, className, {10, 20, 810, 620}, style);
    desktop_.underPointer = w;
    return w;
  }
  void Scroll(int lines) { CMouseFunction(desktop_, desktop_).HorizontalScroll(lines); }

  FakeDesktop desktop_;
};

TEST_F(MouseFunctionTest, AWindowThatScrollsSidewaysGetsOneLineMessagePerLineWithItselfAsArgument) {
  const WindowId w = PointAt("Notepad", kStyleHorizontalScroll);
  Scroll(-3);
  // A negative amount gives 0 in the third field and a positive one gives 1, and the last field
  // carries the scrolled window's own id.
  const std::string left = "post " + std::to_string(w) + " 0x0114 0 0x0000000" + std::to_string(w);
  EXPECT_THAT(desktop_.calls, ElementsAre(left, left, left));
  desktop_.calls.clear();
  Scroll(2);
  const std::string right = "post " + std::to_string(w) + " 0x0114 1 0x0000000" + std::to_string(w);
  EXPECT_THAT(desktop_.calls, ElementsAre(right, right));
}

TEST_F(MouseFunctionTest, TheMessageGoesToTheWindowUnderThePointerNamingTheBarFound) {
  const WindowId w = PointAt("Frame");
  // The frame lacks the sideways style, so the scroll bar child is named in the message, not the
  // pane beside it, while the message still goes to the frame.
  desktop_.Add(w, "Pane", {10, 20, 810, 600});
  const WindowId bar = desktop_.Add(w, "ScrollBar", {10, 600, 790, 617});
  Scroll(1);
  EXPECT_THAT(desktop_.calls,
              ElementsAre("post " + std::to_string(w) + " 0x0114 1 0x0000000" + std::to_string(bar)));
}

TEST_F(MouseFunctionTest, NothingOverTheDesktopOrItsIconsOrWithNothingToScroll) {
  Scroll(3);  // the desktop itself
  const WindowId shell = desktop_.Add(kDesktop, "Progman", {0, 0, 1920, 1080});
  // A list view inside a window of class Progman gets nothing even though it has the sideways
  // style.
  desktop_.underPointer = desktop_.Add(shell, "SysListView32", {0, 0, 1920, 1080}, kStyleHorizontalScroll);
  Scroll(3);
  PointAt("Static");
  Scroll(3);
  PointAt("Notepad", kStyleHorizontalScroll);
  Scroll(0);
  EXPECT_THAT(desktop_.calls, IsEmpty());
}

TEST_F(MouseFunctionTest, ABrowserGetsOneArrowKeyPerStepWhateverTheAmount) {
  const WindowId frame = PointAt("MozillaWindowClass");
  // The child shares the frame's class, yet the keys still go to the frame under the pointer.
  desktop_.Add(frame, "MozillaWindowClass", {10, 20, 810, 620});
  Scroll(-5);
  Scroll(4);
  const std::string f = std::to_string(frame);
  EXPECT_THAT(desktop_.calls,
              ElementsAre("post " + f + " 0x0100 37 0x004B0001", "post " + f + " 0x0101 37 0xC04B0001",
                          "post " + f + " 0x0100 39 0x004B0001", "post " + f + " 0x0101 39 0xC04B0001"));
}

TEST_F(MouseFunctionTest, ASpreadsheetIsClickedNearTheLeftEdgeOfItsTargetAndThePointerComesBack) {
  PointAt("EXCEL7", kStyleHorizontalScroll);  // its own target: rectangle 10,20 - 810,620
  desktop_.pointer = {400, 300};
  Scroll(-2);
  // For -2 the pointer goes to 5,25, five pixels left of the target's left edge at 10 and five
  // below its top at 20. It then takes two left clicks and returns to 400,300.
  EXPECT_THAT(desktop_.calls, ElementsAre("move 5,25", "click left", "click left", "move 400,300"));
  desktop_.calls.clear();
  desktop_.swapped = true;
  // With swapped buttons and +3 the click point is 15,25, five pixels right of the edge, and the
  // three clicks are recorded as right clicks.
  Scroll(3);
  EXPECT_THAT(desktop_.calls,
              ElementsAre("move 15,25", "click right", "click right", "click right", "move 400,300"));
}

TEST_F(MouseFunctionTest, AnHtmlViewScrollsItsDocumentAndFallsBackToLineMessagesWhenItRefuses) {
  const WindowId w = PointAt("Internet Explorer_Server");
  const std::string id = std::to_string(w);
  Scroll(-2);
  EXPECT_THAT(desktop_.calls, ElementsAre("html " + id + " -10", "html " + id + " -10"));

  desktop_.calls.clear();
  // A failed document scroll is followed, once per line, by a sent rather than posted message
  // whose last field is zero.
  desktop_.htmlResult = HtmlViewScroll::kFailed;
  Scroll(2);
  EXPECT_THAT(desktop_.calls, ElementsAre("html " + id + " 10", "send " + id + " 0x0114 1 0x00000000",
                                          "html " + id + " 10", "send " + id + " 0x0114 1 0x00000000"));

  desktop_.calls.clear();
  desktop_.htmlResult = HtmlViewScroll::kUnavailable;
  Scroll(1);
  // When the html view is unavailable, only the document scroll is attempted and no message
  // follows it.
  EXPECT_THAT(desktop_.calls, ElementsAre("html " + id + " 10"));
}

}  // namespace
}  // namespace qm27::hscroll
