// The profile record: everything one of the mouse's four profiles holds, and
// the byte image of every profile file (slot files, "mydefault.cfg", ".gmp").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/fs/fs.h"
#include "qm27/bytes/le.h"
#include "qm27/light/light.h"
#include "qm27/bytes/record.h"

namespace qm27 {

inline constexpr int kProfileCount = 4;
inline constexpr size_t kSensorBlockSize = 8;

#pragma pack(push, 1)
struct ProfileRecord {
  ButtonAssignment buttons[kButtonCount];  // in the order the mouse reports them
  Utf16Text<260> executionPath;            // program whose window selects this profile
  Utf16Text<260> profileName;
  LightEntry profileLight;  // kept in files, not sent to the mouse
  // Sensor block: the 8 bytes from dpiLevels to fireSpeed go to the mouse as they are.
  uint8_t dpiLevels[3];  // six DPI value indices, low nibble first
  uint8_t sensorByte3;
  uint8_t sensitivityX;
  uint8_t sensitivityY;
  uint8_t sensorByte6;
  uint8_t fireSpeed;  // 2, 65, 125, 190 or 255
  uint8_t reserved5790[2];
  LeI32 pointerSpeed;  // 0-10
  LeI32 wheelScrollLines;
  LeI32 horizontalScrollSpeed;  // 1-11
  LeI32 wheelScrollPage;        // non-zero: one screen at a time
  LeI32 enhancePointerPrecision;
  LeI32 doubleClickSpeed;   // 0-10
  uint8_t currentDpiLevel;  // 0-5
  uint8_t reportRate;       // 0-3
  uint8_t reserved5818[62];
  uint8_t xySync;  // 1: X and Y factors locked together
  uint8_t reserved5881[3];
};
#pragma pack(pop)

static_assert(sizeof(ProfileRecord) == 5884 && alignof(ProfileRecord) == 1);
static_assert(offsetof(ProfileRecord, buttons) == 0);
static_assert(offsetof(ProfileRecord, executionPath) == 4734);
static_assert(offsetof(ProfileRecord, profileName) == 5254);
static_assert(offsetof(ProfileRecord, profileLight) == 5774);
static_assert(offsetof(ProfileRecord, dpiLevels) == 5782);
static_assert(offsetof(ProfileRecord, sensorByte3) == 5785);
static_assert(offsetof(ProfileRecord, sensitivityX) == 5786);
static_assert(offsetof(ProfileRecord, sensitivityY) == 5787);
static_assert(offsetof(ProfileRecord, sensorByte6) == 5788);
static_assert(offsetof(ProfileRecord, fireSpeed) == 5789);
static_assert(offsetof(ProfileRecord, reserved5790) == 5790);
static_assert(offsetof(ProfileRecord, pointerSpeed) == 5792);
static_assert(offsetof(ProfileRecord, wheelScrollLines) == 5796);
static_assert(offsetof(ProfileRecord, horizontalScrollSpeed) == 5800);
static_assert(offsetof(ProfileRecord, wheelScrollPage) == 5804);
static_assert(offsetof(ProfileRecord, enhancePointerPrecision) == 5808);
static_assert(offsetof(ProfileRecord, doubleClickSpeed) == 5812);
static_assert(offsetof(ProfileRecord, currentDpiLevel) == 5816);
static_assert(offsetof(ProfileRecord, reportRate) == 5817);
static_assert(offsetof(ProfileRecord, reserved5818) == 5818);
static_assert(offsetof(ProfileRecord, xySync) == 5880);
static_assert(offsetof(ProfileRecord, reserved5881) == 5881);

inline constexpr size_t kSensorBlockOffset = offsetof(ProfileRecord, dpiLevels);
static_assert(offsetof(ProfileRecord, fireSpeed) + 1 - kSensorBlockOffset == kSensorBlockSize);

// Four profile records, one per slot. The main window keeps two: the working
// profiles (edited by the pages, stored in the slot files) and the applied
// profiles (what the mouse holds).
using ProfileSet = std::array<ProfileRecord, kProfileCount>;

// The working and applied profiles and the slot the pages show (0-3).
struct Profiles {
  ProfileSet working{};
  ProfileSet applied{};
  int currentProfile = 0;

  ProfileRecord& current() { return working[static_cast<size_t>(currentProfile)]; }
  const ProfileRecord& current() const { return working[static_cast<size_t>(currentProfile)]; }
};

// The sensor block: the 8 record bytes from dpiLevels to fireSpeed.
std::span<uint8_t, kSensorBlockSize> SensorBlock(ProfileRecord& record);
std::span<const uint8_t, kSensorBlockSize> SensorBlock(const ProfileRecord& record);

// DPI value index (0-5) of DPI level 0-5: two levels per byte, low nibble first.
uint8_t DpiLevelValue(const ProfileRecord& record, int level);
void SetDpiLevelValue(ProfileRecord& record, int level, uint8_t valueIndex);

// A reset to defaults also sets this byte of the device settings page; the
// owner of the device image applies it.
inline constexpr size_t kSettingsPageResetByte = 228;
inline constexpr uint8_t kSettingsPageResetValue = 15;

// The default record of slot 0-3.
ProfileRecord DefaultProfile(int slot);
void ResetProfile(ProfileSet& working, int slot);

// The user's default profile beside the program: "<program folder>/Config/mydefault.cfg".
inline constexpr char kUserDefaultFileName[] = "mydefault.cfg";
std::filesystem::path UserDefaultFilePath(const std::filesystem::path& programFolder);

// ResetProfile for every slot, ResetLightTable, then "mydefault.cfg" (when
// present) read over each of the four working profiles. Writes no file.
void ResetAllProfiles(ProfileSet& working, LightTable& lights,
                      const std::filesystem::path& programFolder = ProgramFolder());

// The slot file of slot 0-3 in the configuration folder: "<folder>/default<slot>".
std::filesystem::path SlotFilePath(const std::filesystem::path& configFolder, int slot);

// Reads up to 5884 bytes of the file over the record: a shorter file changes
// only its length, a missing or unreadable one nothing.
ReadResult ReadRecordFile(const std::filesystem::path& path, ProfileRecord& record);
// Writes the 5884 bytes; on failure the old file stays as it was.
WriteResult WriteRecordFile(const std::filesystem::path& path, const ProfileRecord& record);

struct SlotFilesResult {
  bool folderOk = true;  // false: the configuration folder could not be made
  std::array<ReadResult, kProfileCount> reads{};
  std::array<WriteResult, kProfileCount> writes{};
  bool ok() const;  // folder there and every file read or written
};
// Reads default0..default3 of the configuration folder into the working profiles.
SlotFilesResult LoadSlotFiles(ProfileSet& working, const MessageCallback& onMessage = {});
// Writes the working profiles to default0..default3.
SlotFilesResult SaveSlotFiles(const ProfileSet& working, const MessageCallback& onMessage = {});

// Profile files chosen by the user.
inline constexpr char kProfileFileExtension[] = ".gmp";
inline constexpr char kProfileFileInitialName[] = "*.gmp";
inline constexpr char kProfileFileFilter[] = "Vavivi Rozer Profile(*.gmp)|*.gmp|";

// The file dialogs start in EnsureConfigFolder(); what they choose goes here.
// The load-configuration-file button: the chosen file read over the current
// working profile, as ReadRecordFile does.
ReadResult ImportProfile(const std::filesystem::path& path, ProfileRecord& record);
// The save-configuration-file button: the current working profile written to
// the chosen file, as WriteRecordFile does.
WriteResult ExportProfile(const std::filesystem::path& path, const ProfileRecord& record);

}  // namespace qm27
