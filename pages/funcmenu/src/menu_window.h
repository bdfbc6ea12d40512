// What the two menu columns share about their windows.
#pragma once

class QWidget;

namespace qm27::funcmenu {

// Makes `menu` a pop-up of `parent` that takes neither the focus nor the
// activation and that the window manager leaves where it is put.
void SetMenuWindowFlags(QWidget* menu, QWidget* parent);

}  // namespace qm27::funcmenu
