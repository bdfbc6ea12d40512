/*
 * Turns a picture into a region made of rectangles covering the pixels that are kept. Masks use a
 * fixed colour rule; thumbs use a colour key taken from the top-left pixel. Region answers hit
 * tests and reports the covered area.
 */
#include "qm27/skin/shape.h"

#include <functional>

namespace qm27::skin {
namespace {

// A horizontal stretch of kept pixels in one row; the defaulted == lets whole rows be compared.
struct Run {
  int x;
  int width;
  friend bool operator==(const Run&, const Run&) = default;
};

// Runs of kept pixels per row; rows whose runs equal those of the row above
// extend the band above instead of adding rectangles.
Region BuildRegion(const Picture& picture, const std::function<bool(uint32_t)>& removed) {
  Region region;
  if (!picture.Valid()) return region;
  std::vector<Run> previous;
  size_t bandStart = 0;  // index in rects of the previous row's band
  for (int y = 0; y < picture.height; ++y) {
    std::vector<Run> runs;
    for (int x = 0; x < picture.width;) {
      if (removed(picture.At(x, y))) {
        ++x;
        continue;
      }
      int start = x;
      while (x < picture.width && !removed(picture.At(x, y))) ++x;
      runs.push_back({start, x - start});
    }
    // Example: rows 0 and 1 both keep only x 1..2. Row 1 matches, so the single rectangle
    // {1,0,2,1} grows to height 2 instead of gaining a twin.
    if (y > 0 && runs == previous) {
      for (size_t i = bandStart; i < region.rects.size(); ++i) ++region.rects[i].height;
      continue;
    }
    bandStart = region.rects.size();
    for (const Run& run : runs) region.rects.push_back({run.x, y, run.width, 1});
    previous = std::move(runs);
  }
  return region;
}

}  // namespace

bool Region::Contains(int x, int y) const {
  for (const auto& r : rects)
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  return false;
}

long long Region::Area() const {
  long long area = 0;
  for (const auto& r : rects) area += static_cast<long long>(r.width) * r.height;
  return area;
}

Region MaskRegion(const Picture& mask) {
  // Drops a pixel when the bytes at bits 16–23 and 0–7 are both 0xFF, whatever the other two bytes
  // hold.
  return BuildRegion(mask,
                     [](uint32_t argb) { return ((argb >> 16) & 0xFF) == 0xFF && (argb & 0xFF) == 0xFF; });
}

Region ThumbRegion(const Picture& image) {
  if (!image.Valid()) return {};
  // The exact top-left value, alpha included, is the colour removed everywhere.
  const uint32_t key = image.At(0, 0);
  return BuildRegion(image, [key](uint32_t argb) { return argb == key; });
}

}  // namespace qm27::skin
