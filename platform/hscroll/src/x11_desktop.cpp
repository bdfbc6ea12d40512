#include "qm27/hscroll/x11_desktop.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <optional>

#include "qm27/x11/connection.h"

namespace qm27::hscroll {

namespace {

constexpr uint8_t kWheelLeftButton = 6;
constexpr uint8_t kWheelRightButton = 7;
constexpr uint8_t kPrimaryButton = 1;
constexpr uint8_t kSecondaryButton = 3;

class X11Desktop final : public IX11Desktop {
 public:
  X11Desktop(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}
  ~X11Desktop() override { xcb_disconnect(connection_); }
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  WindowId Desktop() override { return root_; }
  WindowId WindowAt(Point) override {
    // The window under the pointer; sideways scrolling happens there only.
    xcb_query_pointer_reply_t* reply = QueryPointer();
    if (!reply) return kNoWindow;
    const WindowId window = reply->child != XCB_WINDOW_NONE ? reply->child : root_;
    std::free(reply);
    return window;
  }
  WindowId ChildAt(WindowId, Point) override { return kNoWindow; }
  std::string ClassName(WindowId) override { return {}; }
  uint32_t Style(WindowId window) override { return window == root_ ? 0 : kStyleHorizontalScroll; }
  Rect ScreenRect(WindowId) override { return {}; }
  WindowId Parent(WindowId) override { return kNoWindow; }
  WindowId FirstChild(WindowId) override { return kNoWindow; }
  WindowId NextSibling(WindowId) override { return kNoWindow; }
  WindowId PreviousSibling(WindowId) override { return kNoWindow; }
  std::vector<WindowId> Descendants(WindowId) override { return {}; }

  Point PointerPosition() override {
    xcb_query_pointer_reply_t* reply = QueryPointer();
    if (!reply) return {};
    const Point p{reply->root_x, reply->root_y};
    std::free(reply);
    return p;
  }
  void MovePointer(Point screen) override {
    xcb_warp_pointer(connection_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, static_cast<int16_t>(screen.x),
                     static_cast<int16_t>(screen.y));
    Sync();
  }
  bool ButtonsSwapped() override {
    auto* reply = xcb_get_pointer_mapping_reply(connection_, xcb_get_pointer_mapping(connection_), nullptr);
    if (!reply) return false;
    const bool swapped = xcb_get_pointer_mapping_map_length(reply) > 0 &&
                         xcb_get_pointer_mapping_map(reply)[0] == kSecondaryButton;
    std::free(reply);
    return swapped;
  }
  void ClickPrimaryButton(bool swapped) override { Click(swapped ? kSecondaryButton : kPrimaryButton); }
  void PostMessage(WindowId, uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != kMessageHorizontalScroll) return;
    Click(wParam == kScrollLineLeft ? kWheelLeftButton : kWheelRightButton);
  }
  void SendMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    PostMessage(window, message, wParam, lParam);
  }
  HtmlViewScroll ScrollHtmlView(WindowId, int) override { return HtmlViewScroll::kUnavailable; }

 private:
  xcb_query_pointer_reply_t* QueryPointer() {
    return xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
  }
  void Click(uint8_t button) {
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    Sync();
  }
  // Waits until the server has carried out what was sent, so the clicks
  // reach the window before the next step moves the pointer.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

}  // namespace

std::unique_ptr<IX11Desktop> ConnectX11Desktop(const char* display) {
  const std::optional<x11::Connection> x = x11::Connect(display);
  if (!x) return nullptr;
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(x->connection, &xcb_test_id);
  if (!xtest || !xtest->present) {
    xcb_disconnect(x->connection);
    return nullptr;
  }
  return std::make_unique<X11Desktop>(x->connection, x->root);
}

}  // namespace qm27::hscroll
