/*
 * Turns Qt images into skin pictures and skin regions back into Qt regions, so a widget shape can
 * come from a mask or a picture. MaskShape and ThumbShape each run ToPicture, then a skin region
 * builder, then ToQRegion.
 */
#include "qm27/controls/window_shape.h"

#include <QRect>

#include <vector>

namespace qm27 {

skin::Picture ToPicture(const QImage& image) {
  skin::Picture picture;
  // A null image gives a picture with no pixels.
  if (image.isNull()) return picture;
  // After the conversion every scanline is a run of QRgb values, whatever the source format. Rows
  // are appended top to bottom, so pixel (x, y) sits at index y * width + x.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  picture.width = argb.width();
  picture.height = argb.height();
  picture.pixels.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    picture.pixels.insert(picture.pixels.end(), row, row + argb.width());
  }
  return picture;
}

QRegion ToQRegion(const skin::Region& region) {
  std::vector<QRect> rects;
  rects.reserve(region.rects.size());
  for (const auto& r : region.rects) rects.emplace_back(r.x, r.y, r.width, r.height);
  QRegion result;
  // The rectangles come disjoint and sorted in bands, as setRects needs them.
  if (!rects.empty()) result.setRects(rects.data(), static_cast<int>(rects.size()));
  return result;
}

QRegion MaskShape(const QImage& mask) { return ToQRegion(skin::MaskRegion(ToPicture(mask))); }

QRegion ThumbShape(const QImage& picture) { return ToQRegion(skin::ThumbRegion(ToPicture(picture))); }

}  // namespace qm27
