// Light entries: colour, effect and timing of the mouse's light, 8 bytes each.
// Six entries, one per DPI value, form the light table of the settings page;
// every profile record carries one more entry of the same format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm27 {

#pragma pack(push, 1)
struct LightEntry {
  uint8_t control;  // bit 7 on, bits 4-6 effect, bit 3 colour cycle, bit 2 interrupt, bits 0-1 kept
  uint8_t red;
  uint8_t blue;  // the mouse takes the colour as red, blue, green
  uint8_t green;
  uint8_t changeTime;   // (step + 1) * 4
  uint8_t offStayTime;  // low nibble: off time step + 1; high nibble: stay time step + 1
  uint8_t startTime;    // (step + 1) * 4
  uint8_t reserved;     // kept as read
};

inline constexpr int kDpiValueCount = 6;  // 600, 1200, 2000, 4000, 6000, 8200 DPI

struct LightTable {
  LightEntry entries[kDpiValueCount];  // entry k for DPI value index k
};
#pragma pack(pop)

static_assert(sizeof(LightEntry) == 8 && alignof(LightEntry) == 1);
static_assert(offsetof(LightEntry, control) == 0);
static_assert(offsetof(LightEntry, red) == 1);
static_assert(offsetof(LightEntry, blue) == 2);
static_assert(offsetof(LightEntry, green) == 3);
static_assert(offsetof(LightEntry, changeTime) == 4);
static_assert(offsetof(LightEntry, offStayTime) == 5);
static_assert(offsetof(LightEntry, startTime) == 6);
static_assert(offsetof(LightEntry, reserved) == 7);
static_assert(sizeof(LightTable) == 48 && alignof(LightTable) == 1);

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Bits of byte 0.
inline constexpr uint8_t kLightOnBit = 0x80;
inline constexpr uint8_t kLightEffectMask = 0x70;
inline constexpr uint8_t kLightCycleBit = 0x08;
inline constexpr uint8_t kLightInterruptBit = 0x04;
// The effect code written for breathing; any non-zero effect reads as breathing.
inline constexpr uint8_t kBreathingEffect = 7;
// Time steps run from 0 to 9 for every time field.
inline constexpr int kMaxTimeStep = 9;

bool IsLightOn(const LightEntry& entry);
void SetLightOn(LightEntry& entry, bool on);
uint8_t LightEffect(const LightEntry& entry);  // 0 = steady, 1-7 = breathing
bool IsBreathing(const LightEntry& entry);
void SetLightEffect(LightEntry& entry, uint8_t effect);  // effect & 7
bool IsColourCycle(const LightEntry& entry);
void SetColourCycle(LightEntry& entry, bool cycle);
bool IsInterruptSwitch(const LightEntry& entry);
void SetInterruptSwitch(LightEntry& entry, bool on);

Rgb LightColour(const LightEntry& entry);
void SetLightColour(LightEntry& entry, Rgb colour);

// Time steps decode with integer division: a byte of 0 gives -1, a change or
// start time that is no multiple of 4 gives the truncated step. Writing takes
// steps 0-9; values outside are clamped to that range.
int ChangeTimeStep(const LightEntry& entry);
int OffTimeStep(const LightEntry& entry);
int StayTimeStep(const LightEntry& entry);
int StartTimeStep(const LightEntry& entry);
void SetChangeTimeStep(LightEntry& entry, int step);
void SetOffTimeStep(LightEntry& entry, int step);
void SetStayTimeStep(LightEntry& entry, int step);
void SetStartTimeStep(LightEntry& entry, int step);

// Default colour of table entry k (DPI value index 0-5).
Rgb DefaultTableColour(int dpiValueIndex);
// Every entry: bits 3-6 of byte 0 cleared and the default colour set; the on
// bit, bits 0-2 and bytes 4-7 stay as they were.
void ResetLightTable(LightTable& table);

// Default colour of a new profile's light entry, by slot 0-3.
Rgb DefaultProfileLightColour(int slot);
// The light entry of a new profile in slot 0-3: F0, colour, 14 11 04 00.
LightEntry DefaultProfileLight(int slot);

}  // namespace qm27
