// Drawing the default skin's pictures from its layout.
#pragma once

#include "qm27/skingen/skin_layout.h"

#include <QImage>
#include <QPainterPath>

namespace qm27::skingen {

// The picture a key of a window names.
QImage PaintPicture(const Window& window, const PictureKey& picture);

// A window's full picture with every control in one state.
QImage PaintWindow(const Window& window, State state);

// The menu pictures of the key define page ("Defualt" folder): the main
// column (22 rows of 17 pixels, 128 wide) and the sub-menu pictures.
QImage PaintMainMenu(State state);
QImage PaintSubMenu(State state);

// Tray icons: the application and the two autorun states, size x size.
QImage PaintTrayIcon(const QString& which, int size);

// The shape of mouse button index (0..8) of the mouse picture, in
// main-window coordinates. The layout takes the button rectangles from these.
QPainterPath MouseButtonShape(int index);
QPainterPath MouseBodyShape();

}  // namespace qm27::skingen
