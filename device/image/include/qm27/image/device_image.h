// The host copy of the mouse's flash pages and of the values the mouse takes
// by command, and how the four working profiles become that copy.
//
// Pages 0-3 hold one sequence page per profile (macro and double-click step
// runs); page 5 is the settings page: button records, the light table and the
// sensor blocks, plus bytes the tool never builds and keeps as read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/light/light.h"
#include "qm27/macro/macro_store.h"
#include "qm27/profile/profile.h"

namespace qm27 {

inline constexpr std::size_t kImagePageSize = 256;
inline constexpr uint8_t kSettingsPageNumber = 5;
using FlashPage = std::array<uint8_t, kImagePageSize>;

// Page numbers the tool uses, in the order they are read and programmed.
inline constexpr std::array<uint8_t, 5> kImagePageNumbers = {0, 1, 2, 3, kSettingsPageNumber};

// One profile's 32-byte record in the settings page.
struct ButtonRecord {
  uint8_t codes[kButtonCount][2];  // code0, code1 of buttons 0-8
  uint8_t wheelUp[2];              // fixed 01 43
  uint8_t wheelDown[2];            // fixed FF 43
  uint8_t zero[2];
  uint8_t loopCounts[8];  // loop slots 0-7 of this profile's sequences
};
static_assert(sizeof(ButtonRecord) == 32 && alignof(ButtonRecord) == 1);
static_assert(offsetof(ButtonRecord, wheelUp) == 18);
static_assert(offsetof(ButtonRecord, wheelDown) == 20);
static_assert(offsetof(ButtonRecord, loopCounts) == 24);

// Copy of the profile record's eight bytes from dpiLevels to fireSpeed.
struct SensorBlockBytes {
  uint8_t bytes[kSensorBlockSize];
};
static_assert(sizeof(SensorBlockBytes) == 8);

// Page 5 as the mouse stores it.
struct SettingsPage {
  ButtonRecord buttonRecords[kProfileCount];
  LightTable lightTable;
  uint8_t keptA[16];  // never built; kept as read
  SensorBlockBytes sensorBlocks[kProfileCount];
  uint8_t keptB[32];  // never built except byte 228
};
static_assert(sizeof(SettingsPage) == kImagePageSize && alignof(SettingsPage) == 1);
static_assert(offsetof(SettingsPage, lightTable) == 128);
static_assert(offsetof(SettingsPage, keptA) == 176);
static_assert(offsetof(SettingsPage, sensorBlocks) == 192);
static_assert(offsetof(SettingsPage, keptB) == 224);

static_assert(kSettingsPageResetByte >= offsetof(SettingsPage, keptB));

struct DeviceImage {
  DeviceImage();

  SettingsPage settingsPage;
  FlashPage sequencePages[kProfileCount];

  // True once the bytes the tool never builds came from the mouse (a read of
  // page 5); until then they are 0xFF placeholders and must not be programmed.
  bool keptBytesFromDevice = false;
  // True after the reset to defaults set byte 228 itself, so a later adoption
  // of the mouse's kept bytes leaves that byte alone.
  bool defaultsByteSet = false;

  std::span<uint8_t, kImagePageSize> SettingsBytes();
  std::span<const uint8_t, kImagePageSize> SettingsBytes() const;
  // Image of flash page `page` (0-3 or 5).
  std::span<uint8_t, kImagePageSize> Page(uint8_t page);
  std::span<const uint8_t, kImagePageSize> Page(uint8_t page) const;

  // The reset to defaults: byte 228 = 15.
  void SetDefaultsByte();
  // Replaces the never-built bytes with those of `page5` as read from the mouse
  // (byte 228 too, unless SetDefaultsByte chose it) and marks them as known.
  void AdoptKeptBytes(std::span<const uint8_t, kImagePageSize> page5);
  // The mouse went away: its kept bytes no longer describe the next mouse.
  void ForgetDevice() { keptBytesFromDevice = false; }
};

// The reset to defaults as the windows run it (default button, restore, device
// arrival): the profile record of `slot`, and byte 228 of the settings page.
void ResetProfile(ProfileSet& working, int slot, DeviceImage& image);
// Every slot, the light table of the settings page and "mydefault.cfg" (see
// the records' ResetAllProfiles), and byte 228 of the settings page.
void ResetAllProfiles(ProfileSet& working, DeviceImage& image,
                      const std::filesystem::path& programFolder = ProgramFolder());

// Values the mouse receives by command rather than through flash.
struct DeviceState {
  uint8_t activeProfile = 0;  // 0-3
  std::array<uint8_t, kProfileCount> dpiSteps{};
  std::array<uint8_t, kProfileCount> reportRates{};
  bool operator==(const DeviceState&) const = default;
};

struct BuildResult {
  bool ok = true;
  int failedProfile = 0;  // 1-4 when a profile's sequences did not fit
};

// Rebuilds the image (all but the light table and the kept bytes) and the
// state from the four working profiles. Stops at the first profile whose
// sequences do not fit its page; earlier profiles are built by then.
BuildResult BuildImage(const ProfileSet& profiles, const MacroStore& macros, int shownProfile,
                       DeviceImage& image, DeviceState& state);

// Lays out one profile's sequence page and fills the codes and loop counts of
// its macro and double-click buttons. False when the page is full.
bool BuildSequencePage(const ProfileRecord& profile, const MacroStore& macros,
                       std::span<uint8_t, kImagePageSize> page, ButtonRecord& record);

// Copies the device values into the four working profiles (sensor block,
// current DPI step, report rate), then the working set over the applied set.
// Returns the profile that becomes the shown one (the mouse's active profile).
int MergeDeviceIntoProfiles(const DeviceImage& image, const DeviceState& state, ProfileSet& working,
                            ProfileSet& applied);

}  // namespace qm27
