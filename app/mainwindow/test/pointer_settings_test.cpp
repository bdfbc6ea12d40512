// The profile's pointer settings and how they reach the desktop.
#include <gtest/gtest.h>

#include "image_test_util.h"
#include <QStandardPaths>

#include <fstream>
#include <sstream>

#include "qm27/fs/testsupport.h"
#include "qm27/mainwindow/pointer_settings.h"

namespace qm27 {
namespace {

// Reads the whole file into a string by streaming its buffer, so a test can search the text and
// print it when a search fails.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts from slot 0's factory profile, so every field not set here keeps its factory value, then
// sets the five fields that the desktop values come from.
ProfileRecord WithValues(int speed, int precision, int lines, int page, int doubleClick) {
  ProfileRecord profile = test::FactoryProfile(0);
  profile.pointerSpeed.set(speed);
  profile.enhancePointerPrecision.set(precision);
  profile.wheelScrollLines.set(lines);
  profile.wheelScrollPage.set(page);
  profile.doubleClickSpeed.set(doubleClick);
  return profile;
}

// The cases expect speed step n to become 2n, with 0 giving 1 (5 to 10, 10 to 20), and double
// click step n to become 900 − 70n ms (4 to 620, 10 to 200). Page scrolling gives -1 lines, and
// out-of-range steps such as 12 or -1 fall back to 10, 3 lines and 480 ms.
TEST(PointerSettings, ProfileValuesBecomeDesktopValues) {
  struct Case {
    int speed, precision, lines, page, doubleClick;
    WantedPointerSettings wanted;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, {1, kNoAcceleration, 0, 900}},     {5, 1, 10, 0, 10, {10, kEnhancedPrecision, 10, 200}},
      {12, 0, 11, 0, 11, {10, kNoAcceleration, 3, 480}}, {-1, 0, -1, 0, -1, {10, kNoAcceleration, 3, 480}},
      {10, 0, 5, 1, 4, {20, kNoAcceleration, -1, 620}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speed << " " << c.lines << " " << c.doubleClick);
    EXPECT_EQ(WantedFor(WithValues(c.speed, c.precision, c.lines, c.page, c.doubleClick)), c.wanted);
  }
}

// The profile wants speed 8, enhanced precision, 3 lines and 620 ms; the desktop already holds all
// but the acceleration, so one write, and the repeated apply finds nothing left to write.
TEST(PointerSettings, WritesOnlyWhatDiffers) {
  MemoryPointerSystem desktop;
  desktop.speed = 8;
  desktop.wheelLines = 3;
  desktop.doubleClickMs = 620;
  ASSERT_TRUE(ApplyPointerSettings(WithValues(4, 1, 3, 0, 4), desktop));
  EXPECT_EQ(desktop.writes, 1);  // the acceleration only
  EXPECT_EQ(desktop.acceleration, kEnhancedPrecision);
  ASSERT_TRUE(ApplyPointerSettings(WithValues(4, 1, 3, 0, 4), desktop));
  EXPECT_EQ(desktop.writes, 1);
}

TEST(PointerSettings, AFailingReadOrWriteStopsWithFalse) {
  // The expected write count equals the failing setting's enum value, so settings go in the enum's
  // order and a failure at position n leaves exactly n earlier writes.
  for (PointerSetting failing : {PointerSetting::kSpeed, PointerSetting::kAcceleration,
                                 PointerSetting::kWheelLines, PointerSetting::kDoubleClickTime}) {
    for (bool onRead : {true, false}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(failing) << (onRead ? " read" : " write"));
      MemoryPointerSystem desktop;
      // The profile wants 8, no acceleration, 3 lines and 620 ms, so each of these four values
      // forces a write.
      desktop.speed = 1;  // every setting differs from what the profile wants
      desktop.acceleration = kEnhancedPrecision;
      desktop.wheelLines = 9;
      desktop.doubleClickMs = 100;
      (onRead ? desktop.failRead : desktop.failWrite) = failing;
      EXPECT_FALSE(ApplyPointerSettings(WithValues(4, 0, 3, 0, 4), desktop));
      // The settings before the failing one were written, the rest left alone.
      EXPECT_EQ(desktop.writes, static_cast<int>(failing));
      // Double-click time comes last, so whichever setting fails, it is never written and keeps
      // 100.
      EXPECT_EQ(desktop.doubleClickMs, 100);
    }
  }
}

TEST(PointerSettings, ASettingTheDesktopLacksIsLeftOut) {
  MemoryPointerSystem desktop;
  desktop.unsupported[static_cast<size_t>(PointerSetting::kWheelLines)] = true;
  desktop.unsupported[static_cast<size_t>(PointerSetting::kAcceleration)] = true;
  desktop.wheelLines = 9;
  // Unsupported settings are skipped without failing the apply: wheel lines keep 9 and
  // acceleration reads as none although the profile asks for enhanced precision, while speed step
  // 2 becomes 4 and double click step 0 becomes 900 ms.
  EXPECT_TRUE(ApplyPointerSettings(WithValues(2, 1, 3, 0, 0), desktop));
  EXPECT_EQ(desktop.speed, 4);
  EXPECT_EQ(desktop.wheelLines, 9);
  EXPECT_EQ(desktop.acceleration, kNoAcceleration);
  EXPECT_EQ(desktop.doubleClickMs, 900);
}

TEST(PointerSettings, OnGnomeTheSettingsStoreTakesSpeedPrecisionAndDoubleClick) {
  if (QStandardPaths::findExecutable("gsettings").isEmpty()) GTEST_SKIP() << "no gsettings";
  // The settings go to a key file of this test's own.
  qm27::testing::TempFolder config;
  // The variables are set before the pointer system is made, so gsettings writes to a key file in
  // the test's temporary folder rather than the user's settings.
  qm27::testing::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
  qm27::testing::ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
  qm27::testing::ScopedEnv home("XDG_CONFIG_HOME", config.path().c_str());
  auto system = MakeDesktopPointerSystem();
  int value = 0;
  // The missing GNOME mouse schema shows up as an unsupported double-click time, and the test then
  // skips.
  if (system->Read(PointerSetting::kDoubleClickTime, value) == SettingStatus::kUnsupported)
    GTEST_SKIP() << "no GNOME mouse schema";

  ASSERT_TRUE(ApplyPointerSettings(WithValues(3, 0, 3, 0, 10), *system));
  EXPECT_EQ(system->Read(PointerSetting::kDoubleClickTime, value), SettingStatus::kOk);
  EXPECT_EQ(value, 200);
  EXPECT_EQ(system->Read(PointerSetting::kSpeed, value), SettingStatus::kOk);
  EXPECT_EQ(value, 6);
  PointerAcceleration acceleration{};
  EXPECT_EQ(system->ReadAcceleration(acceleration), SettingStatus::kOk);
  EXPECT_EQ(acceleration, kNoAcceleration);
  // Wheel lines are unsupported here, yet the apply succeeds; no acceleration is stored as the
  // flat profile in the key file.
  EXPECT_EQ(system->Read(PointerSetting::kWheelLines, value), SettingStatus::kUnsupported);
  const std::string keyfile = ReadText(config.path() / "glib-2.0/settings/keyfile");
  EXPECT_NE(keyfile.find("double-click=200"), std::string::npos) << keyfile;
  EXPECT_NE(keyfile.find("accel-profile='flat'"), std::string::npos) << keyfile;

  // The second apply checks that speed step 10 becomes 20 and that precision 1 turns on enhanced
  // precision.
  ASSERT_TRUE(ApplyPointerSettings(WithValues(10, 1, 3, 0, 4), *system));
  EXPECT_EQ(system->Read(PointerSetting::kSpeed, value), SettingStatus::kOk);
  EXPECT_EQ(value, 20);
  EXPECT_EQ(system->ReadAcceleration(acceleration), SettingStatus::kOk);
  EXPECT_EQ(acceleration, kEnhancedPrecision);
}

}  // namespace
}  // namespace qm27
