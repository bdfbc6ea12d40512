/*
 * Pins the byte layout of a profile record. The default image of each slot is built by hand and
 * compared with what ResetProfile and DefaultProfile produce. Named fields are then read and
 * written and checked at fixed offsets. The record is 5884 bytes, integers are stored
 * little-endian and names as UTF-16 code units.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "qm27/profile/profile.h"

namespace qm27 {
namespace {

// The default record of a slot, written out byte by byte.
std::vector<uint8_t> HandWorkedDefault(int slot) {
  // Nine button blocks sit 526 bytes apart from offset 0, so block 8 starts at 4208; each block
  // sets only its bytes 1, 2 and 5, and everything else stays zero.
  std::vector<uint8_t> bytes(5884, 0);
  const uint8_t majors[9] = {6, 7, 8, 12, 13, 4, 4, 19, 3};
  const uint8_t minors[9] = {0, 0, 0, 0, 0, 14, 15, 0, 10};
  for (int b = 0; b < 9; ++b) {
    bytes[526 * b + 1] = majors[b];
    bytes[526 * b + 2] = minors[b];
    bytes[526 * b + 5] = 0xFF;
  }
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}};
  // The colour bytes are stored in this table's order, which differs from the order LightColour
  // returns: slot 2 stores 255, 255, 0 and reads back as Rgb{255, 0, 255}.
  const uint8_t light[8] = {0xF0, colours[slot][0], colours[slot][1], colours[slot][2], 0x14, 0x11, 0x04,
                            0x00};
  std::copy(light, light + 8, bytes.begin() + 5774);
  const uint8_t sensor[8] = {0x10, 0x32, 0x54, 255, 0x11, 0x11, 15, 2};
  std::copy(sensor, sensor + 8, bytes.begin() + 5782);
  const uint8_t pointer[24] = {4, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
  std::copy(pointer, pointer + 24, bytes.begin() + 5792);
  bytes[5816] = 5;
  bytes[5817] = 2;
  return bytes;
}

std::vector<uint8_t> BytesOf(const ProfileRecord& record) {
  auto bytes = RecordBytes(record);
  return {bytes.begin(), bytes.end()};
}

TEST(ProfileRecord, DefaultOfEachSlotIsTheHandWorkedImage) {
  for (int slot = 0; slot < kProfileCount; ++slot) {
    SCOPED_TRACE(slot);
    ProfileSet set;
    for (auto& record : set) RecordBytes(record)[100] = 0xCC;  // not zeroed by chance
    // ResetProfile must overwrite the whole slot, including the 0xCC planted at byte 100, for the
    // image to match.
    ResetProfile(set, slot);
    EXPECT_EQ(BytesOf(set[static_cast<size_t>(slot)]), HandWorkedDefault(slot));
    EXPECT_EQ(BytesOf(DefaultProfile(slot)), HandWorkedDefault(slot));
  }
}

TEST(ProfileRecord, SlotsDifferOnlyInTheLightColour) {
  auto first = BytesOf(DefaultProfile(0));
  for (int slot = 1; slot < kProfileCount; ++slot) {
    auto other = BytesOf(DefaultProfile(slot));
    for (size_t i = 0; i < first.size(); ++i)
      if (first[i] != other[i]) {
        // Bytes 5775 to 5777 are the colour bytes of the light block that starts at 5774.
        EXPECT_TRUE(i >= 5775 && i <= 5777) << slot << ":" << i;
      }
  }
}

TEST(ProfileRecord, FieldsReadBackThroughTheirNames) {
  ProfileRecord record = DefaultProfile(2);
  EXPECT_EQ(record.buttons[5].major, kMajorDpi);
  EXPECT_EQ(record.buttons[8].minor, kMinorProfileCycle);
  EXPECT_EQ(record.pointerSpeed.get(), 4);
  EXPECT_EQ(record.wheelScrollLines.get(), 3);
  EXPECT_EQ(record.horizontalScrollSpeed.get(), 3);
  EXPECT_EQ(record.doubleClickSpeed.get(), 4);
  EXPECT_EQ(record.profileName.get(), u"");
  EXPECT_EQ(record.executionPath.get(), u"");
  EXPECT_EQ(LightColour(record.profileLight), (Rgb{255, 0, 255}));
  // Levels are packed two to a byte from 5782, with the even level in the low nibble, so the
  // default 0x10, 0x32, 0x54 reads back as levels 0 to 5.
  for (int level = 0; level < 6; ++level) EXPECT_EQ(DpiLevelValue(record, level), level);
  auto sensor = SensorBlock(record);
  EXPECT_EQ(std::vector<uint8_t>(sensor.begin(), sensor.end()),
            (std::vector<uint8_t>{0x10, 0x32, 0x54, 255, 0x11, 0x11, 15, 2}));
}

TEST(ProfileRecord, FieldWritesLandAtTheirPositions) {
  ProfileRecord record{};
  record.profileName.set(u"模式一");
  record.executionPath.set(u"/usr/bin/game");
  record.pointerSpeed.set(-2);
  record.wheelScrollPage.set(1);
  record.enhancePointerPrecision.set(0x01020304);
  record.xySync = 1;
  // On the zeroed record, level 3 fills the high nibble of 5783 beside a zero level 2, giving
  // 0xA0; level 4 fills the low nibble of 5784, giving 0x07.
  SetDpiLevelValue(record, 3, 0xA);
  SetDpiLevelValue(record, 4, 0x7);
  auto bytes = RecordBytes(record);
  EXPECT_EQ(bytes[5254], 0x21);  // 模 = U+6A21
  EXPECT_EQ(bytes[5255], 0x6A);
  EXPECT_EQ(bytes[5260], 0x00);  // terminator after three units
  EXPECT_EQ(bytes[4734], '/');
  EXPECT_EQ(bytes[4735], 0);
  // -2 is stored as a 32-bit little-endian value: first byte 0xFE, fourth byte 0xFF.
  EXPECT_EQ(bytes[5792], 0xFE);
  EXPECT_EQ(bytes[5795], 0xFF);
  EXPECT_EQ(bytes[5804], 1);
  EXPECT_EQ(bytes[5808], 0x04);
  EXPECT_EQ(bytes[5811], 0x01);
  EXPECT_EQ(bytes[5880], 1);
  EXPECT_EQ(bytes[5783], 0xA0);
  EXPECT_EQ(bytes[5784], 0x07);
  EXPECT_EQ(record.profileName.get(), u"模式一");
  EXPECT_EQ(record.pointerSpeed.get(), -2);
}

}  // namespace
}  // namespace qm27
