/*
 * Checks the two rules that turn a Picture into a Region. The tests expect MaskRegion to cut each
 * pixel whose red and blue are both 255, whatever its green and alpha. They expect ThumbRegion to
 * cut each pixel whose whole 32-bit value equals the top-left pixel's. Results are checked through
 * Contains, Area, Empty and the rects list, where kept runs that match in neighbouring rows merge
 * into one band.
 */
#include "qm27/skin/shape.h"

#include <gtest/gtest.h>

#include <string>

namespace qm27::skin {
namespace {

// Packs ARGB with alpha in the top byte, so Rgb(255, 0, 255) is 0xFFFF00FF.
uint32_t Rgb(int r, int g, int b, int a = 255) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

Picture Filled(int w, int h, uint32_t colour) {
  return {w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, colour)};
}

struct MaskCase {
  int r, g, b, a;
  bool removed;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

class MaskRuleTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskRuleTest, RedAndBlueAt255AreCut) {
  const MaskCase& c = GetParam();
  Picture mask = Filled(3, 2, Rgb(0, 0, 0));
  // Pixels are row-major, so (1, 1) in a 3-wide picture is index 1 * 3 + 1 = 4.
  mask.pixels[4] = Rgb(c.r, c.g, c.b, c.a);  // (1, 1)
  Region region = MaskRegion(mask);
  EXPECT_EQ(region.Contains(1, 1), !c.removed);
  // The 3×2 picture has 6 pixels, so cutting only (1, 1) leaves 5.
  EXPECT_EQ(region.Area(), c.removed ? 5 : 6);
  EXPECT_TRUE(region.Contains(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Pixels, MaskRuleTest,
                         testing::Values(MaskCase{255, 0, 255, 255, true}, MaskCase{255, 128, 255, 255, true},
                                         MaskCase{255, 255, 255, 255, true},
                                         MaskCase{255, 0, 255, 0, true},  // alpha not looked at
                                         MaskCase{254, 0, 255, 255, false}, MaskCase{255, 0, 254, 255, false},
                                         MaskCase{0, 255, 0, 255, false}),
                         [](const testing::TestParamInfo<MaskCase>& info) {
                           // Builds names such as r255g0b255a255; the cases differ in at least one
                           // channel, so the names are unique.
                           const MaskCase& c = info.param;
                           return "r" + std::to_string(c.r) + "g" + std::to_string(c.g) + "b" +
                                  std::to_string(c.b) + "a" + std::to_string(c.a);
                         });

TEST(MaskRule, RegionOfRowsAndBands) {
  // Rows 0 and 1 keep x 1..2, row 2 keeps everything.
  const uint32_t cut = Rgb(255, 0, 255), keep = Rgb(10, 20, 30);
  // Rects are expected as {x, y, width, height}: rows 0 and 1 share the span x 1..2 and become one
  // 2×2 band.
  Picture mask{4, 3, {cut, keep, keep, cut, cut, keep, keep, cut, keep, keep, keep, keep}};
  Region region = MaskRegion(mask);
  EXPECT_EQ(region.rects, (std::vector<RegionRect>{{1, 0, 2, 2}, {0, 2, 4, 1}}));
}

TEST(MaskRule, FullyCutAndInvalidPictures) {
  EXPECT_TRUE(MaskRegion(Filled(2, 2, Rgb(255, 7, 255))).Empty());
  EXPECT_TRUE(MaskRegion(Picture{}).Empty());
  // A 4×4 picture needs 16 pixels, so 3 makes it invalid.
  EXPECT_TRUE(MaskRegion(Picture{4, 4, std::vector<uint32_t>(3)}).Empty());  // too few pixels
  EXPECT_EQ(MaskRegion(Filled(5, 7, Rgb(1, 2, 3))).rects, (std::vector<RegionRect>{{0, 0, 5, 7}}));
}

TEST(ThumbRule, PixelsLikeTheTopLeftAreCut) {
  const uint32_t bg = Rgb(0, 255, 0), body = Rgb(200, 200, 200);
  // The top-left pixel (bg) sets the colour to cut; the pixel at (2, 2) matches it in RGB but not
  // in alpha.
  Picture thumb{
      3, 3, {bg, body, bg, body, body, body, bg, body, Rgb(0, 255, 0, 254)}};  // differs in alpha only: kept
  Region region = ThumbRegion(thumb);
  EXPECT_FALSE(region.Contains(0, 0));
  EXPECT_FALSE(region.Contains(2, 0));
  EXPECT_FALSE(region.Contains(0, 2));
  EXPECT_TRUE(region.Contains(1, 0));
  EXPECT_TRUE(region.Contains(2, 2));
  // The three bg pixels out of 9 are cut, leaving 6.
  EXPECT_EQ(region.Area(), 6);
  // The mask rule does not apply to thumbs: magenta stays.
  EXPECT_EQ(ThumbRegion(Picture{2, 1, {bg, Rgb(255, 0, 255)}}).Area(), 1);
  EXPECT_TRUE(ThumbRegion(Picture{}).Empty());
}

}  // namespace
}  // namespace qm27::skin
