// Hand-worked encodings of the image builder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image_test_util.h"
#include "qm27/fs/testsupport.h"
#include "qm27/image/device_image.h"

namespace qm27 {
namespace {

using test::Bytes;
using test::Ev;

// Windows virtual-key codes: 'A', 'C', left Ctrl (162) and left Shift (160). The last two are the
// ones ModifierBit maps to 0x01 and 0x02.
constexpr uint8_t kA = 0x41, kC = 0x43, kLCtrl = 0xA2, kLShift = 0xA0;

// Each test starts from the four factory profiles and a zeroed store with no macros.
class BuildImageTest : public ::testing::Test {
 protected:
  BuildImageTest() : store_(test::EmptyStore()) {
    for (int i = 0; i < kProfileCount; ++i) profiles_[i] = test::FactoryProfile(i);
  }

  // Puts macro `events` into the store and returns its minor code.
  uint8_t AddMacro(const std::vector<Ev>& events, bool loop = false, uint32_t loopCount = 1) {
    return test::AddMacro(*store_, events, loop, loopCount);
  }
  void Assign(int profile, int button, uint8_t major, uint8_t minor = 0) {
    test::Assign(profiles_[profile], button, major, minor);
  }
  // image_ and state_ persist between calls. BuildImage refills the sequence pages and clears each
  // button record, so a second Build does not see leftovers from the first.
  BuildResult Build(int shown = 0) { return BuildImage(profiles_, *store_, shown, image_, state_); }
  Bytes Page(int p, std::size_t from, std::size_t n) const {
    return Bytes(image_.sequencePages[p].begin() + from, image_.sequencePages[p].begin() + from + n);
  }
  // The two code bytes of button b: the sequence start, then 0x80 ORed with the step count.
  Bytes Code(int p, int b) const {
    const auto& c = image_.settingsPage.buttonRecords[p].codes[b];
    return {c[0], c[1]};
  }
  // Everything from `from` to the page's end is still 0xFF.
  bool FreeFrom(int p, std::size_t from) const {
    for (std::size_t i = from; i < kImagePageSize; ++i)
      if (image_.sequencePages[p][i] != 0xFF) return false;
    return true;
  }

  ProfileSet profiles_;
  std::unique_ptr<MacroStore> store_;
  DeviceImage image_;
  DeviceState state_;
};

// Profile 1's record holds the factory button codes, then 01 43 and FF 43 for the wheel as
// BuildImage writes them, and zeros from the memset. Shown profile 2 becomes the active profile.
// No button needs a sequence, so every page stays 0xFF.
TEST_F(BuildImageTest, FactoryProfileButtonRecordAndSensorBlock) {
  ASSERT_TRUE(Build(2).ok);
  const auto* record = reinterpret_cast<const uint8_t*>(&image_.settingsPage.buttonRecords[1]);
  EXPECT_EQ(
      Bytes(record, record + 32),
      (Bytes{0x81, 0x42, 0x82, 0x42, 0x84, 0x42, 0x90, 0x42, 0x88, 0x42, 0x01, 0x4A, 0x00, 0x4A, 0x01, 0x4B,
             0x07, 0x4A, 0x01, 0x43, 0xFF, 0x43, 0x00, 0x00, 0,    0,    0,    0,    0,    0,    0,    0}));
  const auto& block = image_.settingsPage.sensorBlocks[1].bytes;
  EXPECT_EQ(Bytes(block, block + 8), (Bytes{0x10, 0x32, 0x54, 0xFF, 0x11, 0x11, 0x0F, 0x02}));
  for (int p = 0; p < kProfileCount; ++p) EXPECT_TRUE(FreeFrom(p, 0)) << p;
  EXPECT_EQ(state_, (DeviceState{2, {5, 5, 5, 5}, {2, 2, 2, 2}}));
}

// Major 9 is the double click. Its 16 bytes are 8 steps from position 0, which gives the code 00
// 88.
TEST_F(BuildImageTest, LoneDoubleClick) {
  Assign(0, 3, 9);
  ASSERT_TRUE(Build().ok);
  EXPECT_EQ(Page(0, 0, 16), Bytes(std::begin(kDoubleClickSequence), std::end(kDoubleClickSequence)));
  EXPECT_TRUE(FreeFrom(0, 16));
  EXPECT_EQ(Code(0, 3), (Bytes{0x00, 0x88}));
  EXPECT_EQ(Code(0, 4), (Bytes{0x88, 0x42}));  // the other buttons keep their codes
}

// The second double click starts where the first ends, at 16 (0x10). Profile 0's page is
// untouched.
TEST_F(BuildImageTest, TwoDoubleClicks) {
  Assign(1, 2, 9);
  Assign(1, 6, 9);
  ASSERT_TRUE(Build().ok);
  EXPECT_EQ(Code(1, 2), (Bytes{0x00, 0x88}));
  EXPECT_EQ(Code(1, 6), (Bytes{0x10, 0x88}));
  EXPECT_EQ(Page(1, 16, 16), Page(1, 0, 16));
  EXPECT_TRUE(FreeFrom(1, 32));
  EXPECT_TRUE(FreeFrom(0, 0));
}

// Ctrl is held as pending. C goes out as 06 01 (usage 06 with Ctrl bit 01), and its 100 ms becomes
// 100/8 = 12 steps, 0C 44. The C release gives 00 00. The Ctrl release gives another 00 00 because
// left Ctrl has a usage row. That makes 4 steps after the 16-byte double click: 10 84.
TEST_F(BuildImageTest, CtrlCMacroAfterDoubleClick) {
  const uint8_t minor = AddMacro({{kLCtrl, false, 0}, {kC, false, 100}, {kC, true, 0}, {kLCtrl, true, 0}});
  Assign(0, 0, 9);
  Assign(0, 4, 1, minor);
  ASSERT_TRUE(Build().ok);
  EXPECT_EQ(Page(0, 16, 8), (Bytes{0x06, 0x01, 12, 0x44, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Code(0, 4), (Bytes{0x10, 0x84}));
  EXPECT_TRUE(FreeFrom(0, 24));
}

// Worked splits: 2500 gives 2 s (02 46) plus 500/8 = 62 (3E 44). 999 gives 124 (the 7 ms remainder
// is dropped). 7 gives nothing. For -5, both -5/1000 and (-5%1000)/8 are 0, so no delay step is
// written.
TEST_F(BuildImageTest, DelaysInWholeSecondsAndEightMillisecondSteps) {
  struct Case {
    int32_t ms;
    Bytes steps;  // after the key press 04 00
  };
  const Case cases[] = {{2500, {2, 0x46, 62, 0x44}}, {1000, {1, 0x46}}, {7, {}}, {8, {1, 0x44}},
                        {999, {124, 0x44}},          {-5, {}}};
  for (const Case& c : cases) {
    // A fresh store keeps this macro in slot 0 (minor 2) in every case, and Assign overwrites
    // button 0.
    store_ = test::EmptyStore();
    Assign(0, 0, 1, AddMacro({{kA, false, c.ms}}));
    ASSERT_TRUE(Build().ok);
    Bytes expected{0x04, 0x00};
    expected.insert(expected.end(), c.steps.begin(), c.steps.end());
    EXPECT_EQ(Page(0, 0, expected.size()), expected) << c.ms;
    EXPECT_TRUE(FreeFrom(0, expected.size())) << c.ms;
    // The step count is half the bytes written. For 2500 ms that is 6 bytes, 3 steps, so 0x83.
    EXPECT_EQ(Code(0, 0), (Bytes{0x00, static_cast<uint8_t>(0x80 | expected.size() / 2)})) << c.ms;
  }
}

// Button 1: Shift's press and its 500 ms are not sent. A goes out as 04 02. The Shift release
// gives 00 00. Ctrl ORs into the kept Shift bit, giving 03, which goes out at the end. Button 2
// starts at 6 with fresh modifiers: the pending 00 01, then 00 00, then 16/8 = 2 (02 44). Button 3
// starts at 12: the untabled 0x10 emits nothing, and 0x01 goes out as usage 81.
TEST_F(BuildImageTest, ModifiersAccumulateAndPendingOnesAreSentAtReleaseOrEnd) {
  // Shift, A (sent with Shift), Shift up, Ctrl (pending at the end: sent as 00 03).
  Assign(0, 1, 1, AddMacro({{kLShift, false, 500}, {kA, false, 0}, {kLShift, true, 0}, {kLCtrl, false, 0}}));
  // Ctrl then its release: the pending modifiers go out before the release step.
  Assign(0, 2, 1, AddMacro({{kLCtrl, false, 0}, {kLCtrl, true, 16}}));
  // Generic Shift (no table row) and the left mouse button.
  Assign(0, 3, 1, AddMacro({{0x10, false, 0}, {0x01, false, 0}, {0x10, true, 0}, {0x01, true, 0}}));
  ASSERT_TRUE(Build().ok);
  EXPECT_EQ(Page(0, 0, 6), (Bytes{0x04, 0x02, 0x00, 0x00, 0x00, 0x03}));
  EXPECT_EQ(Code(0, 1), (Bytes{0x00, 0x83}));
  EXPECT_EQ(Page(0, 6, 6), (Bytes{0x00, 0x01, 0x00, 0x00, 2, 0x44}));
  EXPECT_EQ(Code(0, 2), (Bytes{0x06, 0x83}));
  EXPECT_EQ(Page(0, 12, 4), (Bytes{0x81, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Code(0, 3), (Bytes{0x0C, 0x82}));
  EXPECT_TRUE(FreeFrom(0, 16));
}

// Each macro is one press (04 00) plus a loop step. That step is 0x80 ORed with steps + 1 = 2, and
// its kind is 0x70 ORed with the slot. All 8 slots are used by buttons 0–7, so button 8 gets only
// its press: 2 bytes at 32. The loop counts are 10 + b, except slot 0's 300, which wraps to 300 &
// 0xFF = 44.
TEST_F(BuildImageTest, LoopSlotsAndTheNinthLoopingMacroWithoutLoopStep) {
  for (int b = 0; b < kButtonCount; ++b) Assign(3, b, 1, AddMacro({{kA, false, 0}}, true, 10 + b));
  store_->macros[0].loopCount.set(300);  // only the low 8 bits reach the mouse
  ASSERT_TRUE(Build().ok);
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(Page(3, 4 * s, 4), (Bytes{0x04, 0x00, 0x82, static_cast<uint8_t>(0x70 | s)})) << s;
    EXPECT_EQ(Code(3, s), (Bytes{static_cast<uint8_t>(4 * s), 0x82})) << s;
  }
  EXPECT_EQ(Page(3, 32, 2), (Bytes{0x04, 0x00}));
  EXPECT_EQ(Code(3, 8), (Bytes{32, 0x81}));
  EXPECT_TRUE(FreeFrom(3, 34));
  const auto& loops = image_.settingsPage.buttonRecords[3].loopCounts;
  EXPECT_EQ(Bytes(loops, loops + 8), (Bytes{44, 11, 12, 13, 14, 15, 16, 17}));
}

TEST_F(BuildImageTest, MacroButtonsWithoutSequenceKeepZeroCode) {
  const uint8_t minor = AddMacro({{kA, false, 0}});
  // Minors 0 and 1 are below the first macro minor 2, and minor 3 (index 1) is at or past the
  // count of 1. MacroOfButton returns null for all three, so no sequence is written.
  Assign(0, 0, 1, 1);          // the macro manager entry
  Assign(0, 1, 1, minor + 1);  // one past the store's count
  Assign(0, 2, 1, 0);          // below the first macro code
  ASSERT_TRUE(Build().ok);
  for (int b : {0, 1, 2}) EXPECT_EQ(Code(0, b), (Bytes{0, 0})) << b;
  EXPECT_TRUE(FreeFrom(0, 0));

  // A count read from a file beyond the store's 40 slots is clamped.
  store_->macroCount.set(1000);
  // With the count now clamped to 40, minor 3 would reach a stored slot, so button 1 leaves the
  // macro major. Minor 42 gives index 40, which is not below 40.
  Assign(0, 1, 11);
  Assign(0, 3, 1, 2 + 40);
  ASSERT_TRUE(Build().ok);
  EXPECT_EQ(Code(0, 3), (Bytes{0, 0}));
  EXPECT_TRUE(FreeFrom(0, 0));
}

// Macros of one key press each (one step per event) fill the page exactly.
TEST_F(BuildImageTest, PageLimits) {
  // Each press is one 2-byte step, so m40 takes 80 bytes. Case 1: 80+80+78 = 238, and the double
  // click ends at 254, the limit. Case 3: m6 writes at 240–250 and ends at 252. Case 4: m7's
  // seventh step fits at 252, but the end check finds position 254 > 253. A failure in profile
  // index 1 is reported as 2.
  auto presses = [](int n) { return std::vector<Ev>(n, Ev{kA, false, 0}); };
  const uint8_t m40 = AddMacro(presses(40));
  const uint8_t m39 = AddMacro(presses(39));
  const uint8_t m6 = AddMacro(presses(6));
  const uint8_t m7 = AddMacro(presses(7));
  struct Case {
    std::vector<uint8_t> buttons;  // minor of a macro, or 0 for a double click
    bool fits;
  };
  const Case cases[] = {{{m40, m40, m39, 0}, true},     // double click at 238 ends at 254
                        {{m40, m40, m40, 0}, false},    // at 240 it would end past 254
                        {{m40, m40, m40, m6}, true},    // ends at 252
                        {{m40, m40, m40, m7}, false}};  // would end at 254
  for (const Case& c : cases) {
    // Each case restores profile 1 before assigning, so buttons from an earlier case do not carry
    // over.
    profiles_[1] = test::FactoryProfile(1);
    for (std::size_t b = 0; b < c.buttons.size(); ++b)
      Assign(1, static_cast<int>(b), c.buttons[b] ? 1 : 9, c.buttons[b]);
    const BuildResult result = Build();
    EXPECT_EQ(result.ok, c.fits);
    EXPECT_EQ(result.failedProfile, c.fits ? 0 : 2);
  }
}

TEST_F(BuildImageTest, OverflowStopsAtThatProfileWithItsNumber) {
  // 40 presses with 2.5 s each: 240 bytes, so the second such macro overflows.
  const uint8_t big = AddMacro(std::vector<Ev>(40, Ev{kA, false, 2500}));
  Assign(0, 0, 9);
  Assign(2, 0, 1, big);
  Assign(2, 1, 1, big);
  Assign(3, 0, 9);
  profiles_[1].currentDpiLevel = 3;
  profiles_[2].currentDpiLevel = 4;
  const BuildResult result = Build();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failedProfile, 3);
  EXPECT_EQ(Code(0, 0), (Bytes{0x00, 0x88}));  // earlier profiles are built
  EXPECT_EQ(state_.dpiSteps[1], 3);
  // BuildImage returns before storing profile 2's DPI step, and profile 3 is never reached. Its
  // page keeps the 0xFF fill from the start of the build.
  EXPECT_NE(state_.dpiSteps[2], 4);  // the failing one is not
  EXPECT_TRUE(FreeFrom(3, 0));       // later ones are not touched
}

TEST_F(BuildImageTest, BuildKeepsLightTableAndKeptBytes) {
  FlashPage page5;
  for (std::size_t i = 0; i < kImagePageSize; ++i) page5[i] = static_cast<uint8_t>(i);
  // Every settings byte is set to its own index. Build writes only sensor blocks and button
  // records, so the checked ranges must still hold those indexes.
  std::copy(page5.begin(), page5.end(), image_.SettingsBytes().begin());
  ASSERT_TRUE(Build().ok);
  const auto bytes = image_.SettingsBytes();
  for (std::size_t i = 128; i < 192; ++i) EXPECT_EQ(bytes[i], page5[i]) << i;
  for (std::size_t i = 224; i < 256; ++i) EXPECT_EQ(bytes[i], page5[i]) << i;
}

TEST(DeviceImageTest, AdoptKeptBytesKeepsBuiltBytesAndAChosenDefaultsByte) {
  DeviceImage image;
  FlashPage mouse;
  mouse.fill(0x5A);
  image.SetDefaultsByte();
  // SetDefaultsByte puts 15 at the reset byte. The adopt copies 0x5A into 176–191 and 224–255 but
  // puts the 15 back because defaultsByteSet is true. All other bytes keep the constructor's 0xFF.
  image.AdoptKeptBytes(mouse);
  const auto bytes = image.SettingsBytes();
  for (std::size_t i = 0; i < kImagePageSize; ++i) {
    const bool kept = (i >= 176 && i < 192) || (i >= 224 && i != kSettingsPageResetByte);
    EXPECT_EQ(bytes[i], kept ? 0x5A : (i == kSettingsPageResetByte ? 15 : 0xFF)) << i;
  }
  EXPECT_TRUE(image.keptBytesFromDevice);
}

// The default button and the restore reset byte 228 of the settings page
// with the profiles, and a later read of the mouse's kept bytes keeps it.
TEST(DeviceImageTest, ResetToDefaultsSetsTheSettingsPageByte) {
  testing::TempFolder program;  // no "mydefault.cfg" in it
  FlashPage mouse;
  mouse.fill(0x5A);
  // Both reset paths run on a fresh image, so each one alone must set the reset byte and the flag.
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "ResetAllProfiles" : "ResetProfile");
    DeviceImage image;
    ProfileSet working;
    working[2].fireSpeed = 77;
    if (all)
      ResetAllProfiles(working, image, program.path());
    else
      ResetProfile(working, 2, image);
    EXPECT_EQ(image.SettingsBytes()[kSettingsPageResetByte], kSettingsPageResetValue);
    EXPECT_TRUE(image.defaultsByteSet);
    EXPECT_EQ(working[2].fireSpeed, DefaultProfile(2).fireSpeed);
    // A later adopt copies 0x5A over the kept ranges, yet the chosen reset value must survive it.
    image.AdoptKeptBytes(mouse);
    EXPECT_EQ(image.SettingsBytes()[kSettingsPageResetByte], kSettingsPageResetValue);
    if (all) {
      // The expected table is a fresh image's light table passed through ResetLightTable, compared
      // byte for byte.
      LightTable expected = DeviceImage().settingsPage.lightTable;
      ResetLightTable(expected);
      EXPECT_EQ(0, std::memcmp(&image.settingsPage.lightTable, &expected, sizeof expected));
    }
  }
}

TEST(DeviceImageTest, MergeCopiesDeviceValuesIntoWorkingAndApplied) {
  ProfileSet working, applied;
  for (int i = 0; i < kProfileCount; ++i) working[i] = test::FactoryProfile(i);
  DeviceImage image;
  for (int i = 0; i < kProfileCount; ++i)
    for (int k = 0; k < 8; ++k)
      image.settingsPage.sensorBlocks[i].bytes[k] = static_cast<uint8_t>(16 * i + k);
  // Sensor bytes are 16i + k, so every profile's block differs. The active profile 3 is within
  // range and comes back unchanged. The DPI steps and report rates run in opposite orders to catch
  // a swap.
  const DeviceState state{3, {0, 1, 2, 3}, {3, 2, 1, 0}};
  EXPECT_EQ(MergeDeviceIntoProfiles(image, state, working, applied), 3);
  for (int i = 0; i < kProfileCount; ++i) {
    EXPECT_EQ(test::SensorBytes(working[i]),
              Bytes(image.settingsPage.sensorBlocks[i].bytes, image.settingsPage.sensorBlocks[i].bytes + 8));
    EXPECT_EQ(working[i].currentDpiLevel, i);
    EXPECT_EQ(working[i].reportRate, 3 - i);
    EXPECT_TRUE(test::SameRecord(working[i], applied[i]));
  }
}

}  // namespace
}  // namespace qm27
