// Window shapes from skin pictures, as Qt regions.
#pragma once

#include <QImage>
#include <QRegion>

#include "qm27/skin/shape.h"

namespace qm27 {

// The picture's pixels as 0xAARRGGBB, row by row.
skin::Picture ToPicture(const QImage& image);
QRegion ToQRegion(const skin::Region& region);

// A window's shape from its mask picture: pixels with full red and full blue
// are cut away. Empty (keep the rectangle) for a null picture.
QRegion MaskShape(const QImage& mask);
// A slider thumb's shape: pixels of the top-left pixel's colour are cut away.
QRegion ThumbShape(const QImage& picture);

}  // namespace qm27
