// Horizontal scrolling on an X server. X windows carry none of the classes
// and styles the target search knows, so the tree it sees is flat: the
// top-level window under the pointer scrolls sideways itself, and the root
// window is the desktop. A line to the left or right is a click of wheel
// button 6 or 7 made through the XTest extension where the pointer is, which
// every toolkit takes as a sideways scroll.
#pragma once

#include <memory>

#include "qm27/hscroll/window_system.h"

namespace qm27::hscroll {

class IX11Desktop : public IWindowTree, public IDesktopInput {};

// Null when no X server with the XTest extension answers at `display`
// (null: $DISPLAY).
std::unique_ptr<IX11Desktop> ConnectX11Desktop(const char* display = nullptr);

}  // namespace qm27::hscroll
