// Window shapes from pictures: which pixels of a window are cut away.
// Pure functions over a decoded picture; the controls turn the region into
// a window mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm27::skin {

// A decoded picture: width x height pixels, row by row from the top, each
// 0xAARRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool Valid() const {
    return width > 0 && height > 0 &&
           pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct RegionRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const RegionRect&, const RegionRect&) = default;
};

// A window region as disjoint rectangles: the kept pixels of each row as
// runs, rows with equal runs next to each other merged into one band.
struct Region {
  std::vector<RegionRect> rects;

  bool Empty() const { return rects.empty(); }
  bool Contains(int x, int y) const;
  long long Area() const;
};

// Mask rule: every pixel whose red and blue components are both 255 is cut
// away (green and alpha are not looked at). An invalid picture gives an
// empty region, which callers read as "keep the window rectangular".
Region MaskRegion(const Picture& mask);

// Thumb rule: every pixel equal (all 32 bits) to the top-left pixel is cut
// away.
Region ThumbRegion(const Picture& image);

}  // namespace qm27::skin
