/*
 * Opens an XCB connection, falling back to $DISPLAY, and pairs it with the root window of the
 * screen named in the display string; on any failure it closes the connection again and returns
 * nothing.
 */
#include "qm27/x11/connection.h"

#include <cstdlib>

namespace qm27::x11 {

std::optional<Connection> Connect(const char* display) {
  if (!display) display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(display, &screenNumber);
  // xcb_connect returns a connection object even when it fails, so that object still has to be
  // disconnected.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return std::nullopt;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen the display string named, e.g. 1 for ":0.1"; if there are fewer screens,
  // rem reaches 0 and the connection is closed.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    return std::nullopt;
  }
  return Connection{connection, screens.data->root};
}

}  // namespace qm27::x11
