// A connection to an X server with its screen's root window, for the X11
// backends of the desktop services.
#pragma once

#include <xcb/xcb.h>

#include <optional>

namespace qm27::x11 {

struct Connection {
  xcb_connection_t* connection = nullptr;  // the caller disconnects it
  xcb_window_t root = XCB_WINDOW_NONE;
};

// Connects to `display` as X clients do (null: $DISPLAY) and finds the root
// window of its screen; nothing when no X server answers there.
std::optional<Connection> Connect(const char* display);

}  // namespace qm27::x11
