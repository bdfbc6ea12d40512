// Sideways scrolling on a private Xvfb server: wheel buttons 6 and 7 reach
// the window under the pointer.
#include "qm27/hscroll/x11_desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "qm27/hscroll/mouse_function.h"
#include "qm27/xvfb/xvfb_server.h"

namespace qm27::hscroll {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A client with one window that notes the buttons pressed in it.
class ButtonWatcher {
 public:
  explicit ButtonWatcher(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    window_ = xcb_generate_id(connection_);
    const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(connection_, window_);
    Sync();
  }
  ~ButtonWatcher() { xcb_disconnect(connection_); }

  void Unmap() {
    xcb_unmap_window(connection_, window_);
    Sync();
  }
  // The buttons pressed since the last call.
  std::vector<int> Presses() {
    Sync();
    std::vector<int> buttons;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS)
        buttons.push_back(reinterpret_cast<xcb_button_press_event_t*>(event)->detail);
      std::free(event);
    }
    return buttons;
  }

 private:
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_window_t window_;
};

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start (scripts/setup.sh installs it)";
    desktop_ = ConnectX11Desktop(server_.Display().c_str());
    ASSERT_NE(desktop_, nullptr);
    watcher_ = std::make_unique<ButtonWatcher>(server_.Display());
    desktop_->MovePointer({50, 50});
  }
  void Scroll(int lines) { CMouseFunction(*desktop_, *desktop_).HorizontalScroll(lines); }

  qm27::testing::XvfbServer server_;
  std::unique_ptr<IX11Desktop> desktop_;
  std::unique_ptr<ButtonWatcher> watcher_;
};

TEST_F(X11DesktopTest, EachLineIsOneClickOfTheSidewaysWheelButton) {
  Scroll(-3);
  EXPECT_THAT(watcher_->Presses(), ElementsAre(6, 6, 6));
  Scroll(2);
  EXPECT_THAT(watcher_->Presses(), ElementsAre(7, 7));
  EXPECT_EQ(desktop_->PointerPosition().x, 50);
  EXPECT_EQ(desktop_->PointerPosition().y, 50);
}

TEST_F(X11DesktopTest, NothingScrollsOverTheRootWindow) {
  watcher_->Unmap();
  EXPECT_EQ(desktop_->WindowAt(desktop_->PointerPosition()), desktop_->Desktop());
  Scroll(-3);
  EXPECT_THAT(watcher_->Presses(), IsEmpty());
}

TEST(X11Desktop, NoXServerGivesNoDesktop) { EXPECT_EQ(ConnectX11Desktop(":4095"), nullptr); }

}  // namespace
}  // namespace qm27::hscroll
