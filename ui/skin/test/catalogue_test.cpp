/*
 * Checks the skin catalogue: numbered key formatting, the section count, base-set merging,
 * placeholder ranges, duplicate removal, unknown section names, and that optional keys stay out of
 * the required lists.
 */
#include "qm27/skin/skin_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm27::skin {
namespace {

bool Has(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(SkinCatalogue, PatternKeysUseTheirIndexBase) {
  EXPECT_EQ(KeyWindowRectName(0), "KeyWindowRect_0");
  EXPECT_EQ(KeyImageRectName(8), "KeyImageRect_8");
  EXPECT_EQ(KeyDPIRectName(1), "KeyDPIRect_1");
  EXPECT_EQ(KeyDPIEditRectName(6), "KeyDPIEditRect_6");
  EXPECT_EQ(KeyDPILevelName(3, 5), "KeyDPILevel3_5");
}

TEST(SkinCatalogue, SectionsAndTheirKeys) {
  EXPECT_EQ(SkinSections().size(), 17u);
  auto sensitivity = ExpandedSectionKeys(kSectionSensitivitySettingPage);
  EXPECT_TRUE(Has(sensitivity, "Visable"));  // page base set
  EXPECT_TRUE(Has(sensitivity, "KeyDPIRect_6"));
  EXPECT_FALSE(Has(sensitivity, "KeyDPIRect_0"));
  EXPECT_TRUE(Has(sensitivity, "KeyDPILevel6_6"));
  // 4 page base keys, 7 plain keys, 6 DPI rects, 6 DPI edit rects and 6×6 DPI levels.
  EXPECT_EQ(sensitivity.size(), 4u + 7u + 6u + 6u + 36u);

  auto picture = ExpandedSectionKeys(kSectionMousePictruePage);
  EXPECT_TRUE(Has(picture, "KeyImageRect_0"));
  EXPECT_FALSE(Has(picture, "KeyImageRect_9"));

  auto warning = ExpandedSectionKeys(kSectionRestoreWarningDialog);
  // A section with an empty list yields the dialog base set alone, in its table order.
  EXPECT_EQ(warning, (std::vector<std::string>{"WindowsRect", "NormalImage", "BackGroundMaskImage", "Visable",
                                               "OverImage", "DownImage", "KeyOKRect", "KeyCancleRect"}));
  auto main = ExpandedSectionKeys(kSectionMainWindow);
  EXPECT_TRUE(Has(main, "KeyCancelRect"));
  EXPECT_FALSE(Has(main, "KeyCancleRect"));
  // MainWindow has no base set, so Visable is absent.
  EXPECT_FALSE(Has(main, "Visable"));
  // The progress dialog lists NormalImage in both sets; it appears once.
  auto progress = ExpandedSectionKeys(kSectionApplyProgressDialog);
  EXPECT_EQ(std::count(progress.begin(), progress.end(), "NormalImage"), 1);
  EXPECT_TRUE(ExpandedSectionKeys("NoSuchSection").empty());
}

TEST(SkinCatalogue, OptionalKeysAreNotRequired) {
  size_t macroColours = 0;
  for (const SkinSection& section : OptionalSkinSections()) {
    const auto required = ExpandedSectionKeys(section.name);
    // Expansion looks only at the required table, so no optional key may show up, even where the
    // section name is shared.
    for (std::string_view key : section.keys) EXPECT_FALSE(Has(required, key)) << section.name << " " << key;
    if (section.name == kSectionMacroManagerDialog) macroColours = section.keys.size();
  }
  EXPECT_EQ(macroColours, 5u);
}

}  // namespace
}  // namespace qm27::skin
