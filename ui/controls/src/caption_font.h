// The font of skinned captions and lists: the desktop's default sans-serif
// at a pixel height, medium weight.
#pragma once

#include <QFont>

namespace qm27 {

QFont CaptionFont(int pixelHeight, QFont::Weight weight = QFont::Medium);

}  // namespace qm27
