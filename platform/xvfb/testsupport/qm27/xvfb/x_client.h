// A second X client for the tests of the X11 backends: it plays the window
// manager (the active window and its process), makes windows, and notes the
// mouse buttons pressed in its windows.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qm27::testing {

class XClient {
 public:
  explicit XClient(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~XClient() { xcb_disconnect(connection_); }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  xcb_window_t Root() const { return root_; }

  // A window at the screen's top-left corner; mapped ones that watch buttons
  // note every press in them.
  xcb_window_t NewWindow(uint16_t width = 10, uint16_t height = 10, bool mapAndWatchButtons = false) {
    const xcb_window_t window = xcb_generate_id(connection_);
    const uint32_t mask =
        mapAndWatchButtons ? XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE : 0;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    if (mapAndWatchButtons) xcb_map_window(connection_, window);
    Sync();
    return window;
  }
  void SetPid(xcb_window_t window, uint32_t pid) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    Sync();
  }
  // What a window manager announces when `window` becomes active.
  void Activate(xcb_window_t window) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_ACTIVE_WINDOW"),
                        XCB_ATOM_WINDOW, 32, 1, &window);
    Sync();
  }
  void SetRootProperty(const char* name, uint32_t value) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, Atom(name), XCB_ATOM_CARDINAL, 32, 1,
                        &value);
    Sync();
  }
  void Unmap(xcb_window_t window) {
    xcb_unmap_window(connection_, window);
    Sync();
  }
  void Destroy(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    Sync();
  }

  // The buttons pressed in this client's watching windows since the last call.
  std::vector<int> ButtonPresses() {
    Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS)
        presses_.push_back(reinterpret_cast<xcb_button_press_event_t*>(event)->detail);
      std::free(event);
    }
    std::vector<int> taken;
    taken.swap(presses_);
    return taken;
  }

  // Waits until the server has carried out everything sent so far.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  std::vector<int> presses_;
};

}  // namespace qm27::testing
