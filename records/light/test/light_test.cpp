/*
 * Tests the light entry accessors against raw bytes copied out of the record: the new-profile
 * defaults byte for byte, the red, blue, green storage order, and that each bit setter changes
 * only its own bits. It also covers time step decoding and encoding with clamping, and the table
 * reset that keeps the on bit and the time bytes.
 */
#include "qm27/light/light.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "qm27/bytes/record.h"

namespace qm27 {
namespace {

// Copies the eight packed bytes, so the tests compare the exact stored layout rather than field
// values.
std::array<uint8_t, 8> Bytes(const LightEntry& entry) {
  std::array<uint8_t, 8> out{};
  std::memcpy(out.data(), &entry, 8);
  return out;
}

TEST(LightEntry, ProfileDefaultsAreTheHandWorkedBytes) {
  // Each slot's bytes are F0, the colour in stored order, then 14 11 04 00.
  const std::array<uint8_t, 8> expected[4] = {
      {0xF0, 0xFF, 0x00, 0x00, 0x14, 0x11, 0x04, 0x00},
      {0xF0, 0x00, 0xFF, 0x00, 0x14, 0x11, 0x04, 0x00},
      {0xF0, 0xFF, 0xFF, 0x00, 0x14, 0x11, 0x04, 0x00},
      {0xF0, 0x00, 0x00, 0xFF, 0x14, 0x11, 0x04, 0x00},
  };
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    LightEntry entry = DefaultProfileLight(slot);
    EXPECT_EQ(Bytes(entry), expected[slot]);
    EXPECT_TRUE(IsLightOn(entry));
    EXPECT_EQ(LightEffect(entry), 7);
    EXPECT_FALSE(IsColourCycle(entry));
    EXPECT_FALSE(IsInterruptSwitch(entry));
    EXPECT_EQ(ChangeTimeStep(entry), 4);
    EXPECT_EQ(OffTimeStep(entry), 0);
    EXPECT_EQ(StayTimeStep(entry), 0);
    EXPECT_EQ(StartTimeStep(entry), 0);
  }
}

TEST(LightEntry, ColourIsStoredRedBlueGreen) {
  LightEntry entry{};
  // Rgb 11 22 33 is stored as bytes 11 33 22, because blue comes before green.
  SetLightColour(entry, Rgb{0x11, 0x22, 0x33});
  EXPECT_EQ(Bytes(entry), (std::array<uint8_t, 8>{0, 0x11, 0x33, 0x22, 0, 0, 0, 0}));
  EXPECT_EQ(LightColour(entry), (Rgb{0x11, 0x22, 0x33}));
  // Slot 2's default shows red and blue: bytes 1..3 are 255, 255, 0.
  EXPECT_EQ(DefaultProfileLightColour(2), (Rgb{255, 0, 255}));
  EXPECT_EQ(DefaultProfileLightColour(1), (Rgb{0, 0, 255}));
  EXPECT_EQ(DefaultProfileLightColour(3), (Rgb{0, 255, 0}));
}

TEST(LightEntry, BitFieldsTouchOnlyTheirBits) {
  struct Case {
    void (*set)(LightEntry&);
    uint8_t before;
    uint8_t after;
  };
  // 0x83 with effect 7 gives 0x83 | 0x70 = 0xF3. Effect 0 on 0xFF clears bits 4-6 to 0x8F. Each
  // setter leaves the other bits of its starting value intact.
  const Case cases[] = {
      {[](LightEntry& e) { SetLightOn(e, true); }, 0x00, 0x80},
      {[](LightEntry& e) { SetLightOn(e, false); }, 0xFF, 0x7F},
      {[](LightEntry& e) { SetLightEffect(e, 7); }, 0x83, 0xF3},
      {[](LightEntry& e) { SetLightEffect(e, 0); }, 0xFF, 0x8F},
      {[](LightEntry& e) { SetLightEffect(e, 9); }, 0x00, 0x10},  // only 3 bits
      {[](LightEntry& e) { SetColourCycle(e, true); }, 0x03, 0x0B},
      {[](LightEntry& e) { SetColourCycle(e, false); }, 0xFF, 0xF7},
      {[](LightEntry& e) { SetInterruptSwitch(e, true); }, 0x01, 0x05},
      {[](LightEntry& e) { SetInterruptSwitch(e, false); }, 0xFF, 0xFB},
  };
  for (const Case& c : cases) {
    LightEntry entry{c.before, 1, 2, 3, 4, 5, 6, 7};
    c.set(entry);
    EXPECT_EQ(entry.control, c.after) << int(c.before);
    // Byte 7 still holds 7, showing that no setter touches the reserved byte.
    EXPECT_EQ(Bytes(entry)[7], 7);
  }
  // Control 0x20 has effect 2 and the on bit clear; any non-zero effect still counts as breathing.
  LightEntry breathing{0x20};
  EXPECT_TRUE(IsBreathing(breathing));
  EXPECT_FALSE(IsBreathing(LightEntry{0x8F}));
}

TEST(LightEntry, TimeStepsDecode) {
  struct Case {
    uint8_t change, offStay, start;
    int changeStep, offStep, stayStep, startStep;
  };
  // 7 / 4 - 1 = 0 and 43 / 4 - 1 = 9. 0x35 splits into off 5 - 1 = 4 and stay 3 - 1 = 2.
  const Case cases[] = {
      {4, 0x11, 4, 0, 0, 0, 0},       {40, 0xAA, 40, 9, 9, 9, 9},
      {0, 0x00, 0, -1, -1, -1, -1},    // a zero byte gives step -1
      {7, 0x35, 43, 0, 4, 2, 9},       // no multiple of 4: truncated
      {0x14, 0x11, 0x04, 4, 0, 0, 0},  // profile default
  };
  for (const Case& c : cases) {
    LightEntry entry{0, 0, 0, 0, c.change, c.offStay, c.start, 0};
    EXPECT_EQ(ChangeTimeStep(entry), c.changeStep) << int(c.change);
    EXPECT_EQ(OffTimeStep(entry), c.offStep) << int(c.offStay);
    EXPECT_EQ(StayTimeStep(entry), c.stayStep) << int(c.offStay);
    EXPECT_EQ(StartTimeStep(entry), c.startStep) << int(c.start);
  }
}

TEST(LightEntry, TimeStepsEncode) {
  for (int step = 0; step <= kMaxTimeStep; ++step) {
    LightEntry entry{};
    SetChangeTimeStep(entry, step);
    SetOffTimeStep(entry, step);
    // Stay uses 9 - step so the two nibbles differ and a swap would show: step 2 gives off 3 and
    // stay 8, byte 0x83.
    SetStayTimeStep(entry, 9 - step);
    SetStartTimeStep(entry, step);
    EXPECT_EQ(entry.changeTime, (step + 1) * 4);
    EXPECT_EQ(entry.offStayTime, (step + 1) | ((10 - step) << 4));
    EXPECT_EQ(entry.startTime, (step + 1) * 4);
    EXPECT_EQ(ChangeTimeStep(entry), step);
    EXPECT_EQ(OffTimeStep(entry), step);
    EXPECT_EQ(StayTimeStep(entry), 9 - step);
    EXPECT_EQ(StartTimeStep(entry), step);
  }
  LightEntry entry{};
  // 12 clamps to 9, giving (9 + 1) * 4 = 40. -3 clamps to 0, giving low nibble 1 on a zero byte.
  SetChangeTimeStep(entry, 12);
  SetOffTimeStep(entry, -3);
  EXPECT_EQ(entry.changeTime, 40);
  EXPECT_EQ(entry.offStayTime, 0x01);
}

TEST(LightTable, ResetGivesDefaultColoursAndKeepsOnBitAndTimes) {
  LightTable table;
  for (int k = 0; k < kDpiValueCount; ++k)
    table.entries[k] = LightEntry{0xFF, 9, 9, 9, static_cast<uint8_t>(20 + k), 0x23, 12, 0x5A};
  // Entry 2 keeps only the cycle bit. After the reset its control is 0x00, because the on bit was
  // already clear.
  table.entries[2].control = 0x08;  // cycling, light off
  ResetLightTable(table);
  // Expected control and stored colour bytes: 0xFF loses bits 3-6 and becomes 0x87, and each
  // colour appears as red, blue, green, so pink 255, 0, 255 shows as 255, 255, 0.
  const uint8_t expected[6][4] = {
      {0x87, 0, 255, 255}, {0x87, 255, 255, 0}, {0x00, 255, 0, 0},
      {0x87, 0, 0, 255},   {0x87, 0, 255, 0},   {0x87, 255, 0, 255},
  };
  for (int k = 0; k < kDpiValueCount; ++k) {
    SCOPED_TRACE(k);
    auto bytes = Bytes(table.entries[k]);
    EXPECT_EQ(bytes[0], expected[k][0]);
    EXPECT_EQ(bytes[1], expected[k][1]);
    EXPECT_EQ(bytes[2], expected[k][2]);
    EXPECT_EQ(bytes[3], expected[k][3]);
    EXPECT_EQ(bytes[4], 20 + k);
    EXPECT_EQ(bytes[5], 0x23);
    EXPECT_EQ(bytes[6], 12);
    EXPECT_EQ(bytes[7], 0x5A);
    EXPECT_FALSE(IsColourCycle(table.entries[k]));
    EXPECT_EQ(LightColour(table.entries[k]), DefaultTableColour(k));
  }
  EXPECT_EQ(RecordBytes(table).size(), 48u);
  EXPECT_EQ(RecordBytes(table)[8], 0x87);  // entry 1 starts at byte 8
}

}  // namespace
}  // namespace qm27
