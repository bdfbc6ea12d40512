/*
 * Returns the system general font as sans-serif at the given pixel height, or 12 px when the
 * height is not positive.
 */
#include "caption_font.h"

#include <QFontDatabase>

namespace qm27 {

QFont CaptionFont(int pixelHeight, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
  font.setWeight(weight);
  return font;
}

}  // namespace qm27
