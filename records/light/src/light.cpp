/*
 * Reads and writes the fields of an 8-byte light entry: the bits of the control byte, the colour
 * stored as red, blue, green, and four time fields kept as encoded steps. It also gives the
 * default colours for the DPI table and for new profiles. Every setter changes only its own bits
 * or bytes, so the on bit, bits 0-1 and the reserved byte pass through untouched. Time steps are
 * clamped to 0-9 on write and decoded by integer division on read.
 */
#include "qm27/light/light.h"

#include <algorithm>

namespace qm27 {
namespace {

// Sets or clears the mask bits and leaves every other bit as it was.
void SetBits(uint8_t& byte, uint8_t mask, bool on) {
  byte = static_cast<uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

// Steps out of range are clamped: 12 is written as step 9 and -3 as step 0.
uint8_t ClampStep(int step) { return static_cast<uint8_t>(std::clamp(step, 0, kMaxTimeStep)); }

// Held in Rgb order; SetLightColour reorders them into the stored red, blue, green layout.
constexpr Rgb kTableColours[kDpiValueCount] = {
    {0, 255, 255},  // 600: cyan
    {255, 0, 255},  // 1200: pink
    {255, 0, 0},    // 2000: red
    {0, 255, 0},    // 4000: green
    {0, 0, 255},    // 6000: blue
    {255, 255, 0},  // 8200: the light page's orange button
};

// Given as they are stored: bytes 1, 2, 3 of the entry.
constexpr uint8_t kProfileColourBytes[4][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}};

}  // namespace

bool IsLightOn(const LightEntry& entry) { return entry.control & kLightOnBit; }
void SetLightOn(LightEntry& entry, bool on) { SetBits(entry.control, kLightOnBit, on); }

// The effect sits in bits 4-6: control 0xF0 gives (0xF0 & 0x70) >> 4 = 7.
uint8_t LightEffect(const LightEntry& entry) { return (entry.control & kLightEffectMask) >> 4; }
bool IsBreathing(const LightEntry& entry) { return LightEffect(entry) != 0; }
void SetLightEffect(LightEntry& entry, uint8_t effect) {
  // effect & 7 keeps three bits, so an effect of 9 is written as 1, giving bits 0x10.
  entry.control = static_cast<uint8_t>((entry.control & ~kLightEffectMask) | ((effect & 7) << 4));
}

bool IsColourCycle(const LightEntry& entry) { return entry.control & kLightCycleBit; }
void SetColourCycle(LightEntry& entry, bool cycle) { SetBits(entry.control, kLightCycleBit, cycle); }

bool IsInterruptSwitch(const LightEntry& entry) { return entry.control & kLightInterruptBit; }
void SetInterruptSwitch(LightEntry& entry, bool on) { SetBits(entry.control, kLightInterruptBit, on); }

// Builds Rgb order from the stored red, blue, green bytes.
Rgb LightColour(const LightEntry& entry) { return {entry.red, entry.green, entry.blue}; }
void SetLightColour(LightEntry& entry, Rgb colour) {
  entry.red = colour.red;
  entry.blue = colour.blue;
  entry.green = colour.green;
}

// 0x14 = 20 decodes as 20 / 4 - 1 = 4, a zero byte gives -1, and 7 truncates to 0.
int ChangeTimeStep(const LightEntry& entry) { return entry.changeTime / 4 - 1; }
// Off step in the low nibble and stay step in the high nibble: 0x35 gives off 5 - 1 = 4 and stay 3
// - 1 = 2.
int OffTimeStep(const LightEntry& entry) { return (entry.offStayTime & 15) - 1; }
int StayTimeStep(const LightEntry& entry) { return entry.offStayTime / 16 - 1; }
int StartTimeStep(const LightEntry& entry) { return entry.startTime / 4 - 1; }

void SetChangeTimeStep(LightEntry& entry, int step) {
  entry.changeTime = static_cast<uint8_t>((ClampStep(step) + 1) * 4);
}
void SetOffTimeStep(LightEntry& entry, int step) {
  // Keeps the high nibble, which holds the stay step.
  entry.offStayTime = static_cast<uint8_t>((entry.offStayTime & 0xF0) | (ClampStep(step) + 1));
}
void SetStayTimeStep(LightEntry& entry, int step) {
  // Keeps the low nibble, which holds the off step.
  entry.offStayTime = static_cast<uint8_t>((entry.offStayTime & 0x0F) | ((ClampStep(step) + 1) << 4));
}
void SetStartTimeStep(LightEntry& entry, int step) {
  entry.startTime = static_cast<uint8_t>((ClampStep(step) + 1) * 4);
}

// An index outside 0-5 takes the nearest end entry.
Rgb DefaultTableColour(int dpiValueIndex) {
  return kTableColours[std::clamp(dpiValueIndex, 0, kDpiValueCount - 1)];
}

void ResetLightTable(LightTable& table) {
  for (int k = 0; k < kDpiValueCount; ++k) {
    LightEntry& entry = table.entries[k];
    // Clearing the effect bits and the cycle bit makes the entry steady and not cycling. The on
    // bit, the interrupt bit and bits 0-1 remain, so 0xFF becomes 0x87.
    entry.control = static_cast<uint8_t>(entry.control & ~(kLightEffectMask | kLightCycleBit));
    SetLightColour(entry, kTableColours[k]);
  }
}

Rgb DefaultProfileLightColour(int slot) {
  const uint8_t* bytes = kProfileColourBytes[std::clamp(slot, 0, 3)];
  // The bytes are in stored order red, blue, green, so bytes[2] is green: slot 2's 255, 255, 0
  // reads as Rgb 255, 0, 255.
  return {bytes[0], bytes[2], bytes[1]};
}

LightEntry DefaultProfileLight(int slot) {
  const uint8_t* bytes = kProfileColourBytes[std::clamp(slot, 0, 3)];
  // 0xF0 is on with effect 7. 0x14 is change step 4, 0x11 is off and stay step 0, and 0x04 is
  // start step 0.
  return LightEntry{0xF0, bytes[0], bytes[1], bytes[2], 0x14, 0x11, 0x04, 0x00};
}

}  // namespace qm27
