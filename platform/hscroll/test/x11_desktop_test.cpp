// Sideways scrolling on a private Xvfb server: wheel buttons 6 and 7 reach
// the window under the pointer.
#include "qm27/hscroll/x11_desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "qm27/hscroll/mouse_function.h"
#include "qm27/xvfb/x_client.h"
#include "qm27/xvfb/xvfb_server.h"

namespace qm27::hscroll {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class X11DesktopTest : public ::testing::Test {
 protected:
  // Each test gets its own Xvfb server; a separate watching client maps a 200 by 200 window that
  // records button presses, and the pointer starts at 50,50 inside it.
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start (scripts/setup.sh installs it)";
    desktop_ = ConnectX11Desktop(server_.Display().c_str());
    ASSERT_NE(desktop_, nullptr);
    watcher_ = std::make_unique<qm27::testing::XClient>(server_.Display());
    watched_ = watcher_->NewWindow(200, 200, /*mapAndWatchButtons=*/true);
    desktop_->MovePointer({50, 50});
  }
  // The same X11 desktop object serves as both arguments of CMouseFunction.
  void Scroll(int lines) { CMouseFunction(*desktop_, *desktop_).HorizontalScroll(lines); }

  qm27::testing::XvfbServer server_;
  std::unique_ptr<IX11Desktop> desktop_;
  std::unique_ptr<qm27::testing::XClient> watcher_;
  xcb_window_t watched_ = 0;
};

TEST_F(X11DesktopTest, EachLineIsOneClickOfTheSidewaysWheelButton) {
  Scroll(-3);
  // Negative amounts arrive as button 6 and positive ones as button 7, one press per line, and the
  // pointer is left where it was.
  EXPECT_THAT(watcher_->ButtonPresses(), ElementsAre(6, 6, 6));
  Scroll(2);
  EXPECT_THAT(watcher_->ButtonPresses(), ElementsAre(7, 7));
  EXPECT_EQ(desktop_->PointerPosition().x, 50);
  EXPECT_EQ(desktop_->PointerPosition().y, 50);
}

TEST_F(X11DesktopTest, NothingScrollsOverTheRootWindow) {
  // Unmapping the watched window leaves the root window under the pointer.
  watcher_->Unmap(watched_);
  EXPECT_EQ(desktop_->WindowAt(desktop_->PointerPosition()), desktop_->Desktop());
  Scroll(-3);
  EXPECT_THAT(watcher_->ButtonPresses(), IsEmpty());
}

// Connecting to a display with no server returns null at once.
TEST(X11Desktop, NoXServerGivesNoDesktop) { EXPECT_EQ(ConnectX11Desktop(":4095"), nullptr); }

}  // namespace
}  // namespace qm27::hscroll
