/*
 * Builds, resets and stores profile records. Defaults come from the button catalogue and the light
 * defaults, and ResetAllProfiles lays the optional mydefault.cfg over every reset slot. Every file
 * transfer goes through the record's raw byte image. Reads copy a file prefix over the record in
 * place, so anything the file does not cover keeps its earlier value, and writes replace the whole
 * file atomically. The slot functions first make sure the configuration folder exists, then visit
 * slots 0 to 3 in order.
 */
#include "qm27/profile/profile.h"

#include <algorithm>
#include <string>

namespace qm27 {
namespace fs = std::filesystem;

// A fixed-size view over record bytes 5782 to 5789, so edits made through it change the record
// itself.
std::span<uint8_t, kSensorBlockSize> SensorBlock(ProfileRecord& record) {
  return RecordBytes(record).subspan<kSensorBlockOffset, kSensorBlockSize>();
}

std::span<const uint8_t, kSensorBlockSize> SensorBlock(const ProfileRecord& record) {
  return RecordBytes(record).subspan<kSensorBlockOffset, kSensorBlockSize>();
}

// The level is clamped to 0-5; even levels use the low nibble and odd levels the high nibble of
// byte level/2. With the default byte 0x32, level 2 reads 2 and level 3 reads 3.
uint8_t DpiLevelValue(const ProfileRecord& record, int level) {
  level = std::clamp(level, 0, 5);
  uint8_t byte = record.dpiLevels[level / 2];
  return (level % 2) ? byte >> 4 : byte & 0x0F;
}

// Only the level's own nibble changes, and valueIndex is cut to 4 bits: setting level 4 to 7 turns
// 0x54 into 0x57.
void SetDpiLevelValue(ProfileRecord& record, int level, uint8_t valueIndex) {
  level = std::clamp(level, 0, 5);
  uint8_t& byte = record.dpiLevels[level / 2];
  valueIndex &= 0x0F;
  byte = (level % 2) ? static_cast<uint8_t>((byte & 0x0F) | (valueIndex << 4))
                     : static_cast<uint8_t>((byte & 0xF0) | valueIndex);
}

ProfileRecord DefaultProfile(int slot) {
  ProfileRecord record{};
  for (int b = 0; b < kButtonCount; ++b) record.buttons[b] = FactoryAssignment(b);
  record.profileLight = DefaultProfileLight(slot);
  // These three bytes give levels 0 to 5 the value indices 0 to 5 in order.
  record.dpiLevels[0] = 0x10;
  record.dpiLevels[1] = 0x32;
  record.dpiLevels[2] = 0x54;
  record.sensorByte3 = 255;
  record.sensitivityX = 0x11;
  record.sensitivityY = 0x11;
  record.sensorByte6 = 15;
  record.fireSpeed = 2;
  record.pointerSpeed.set(4);
  record.wheelScrollLines.set(3);
  record.horizontalScrollSpeed.set(3);
  record.wheelScrollPage.set(0);
  record.enhancePointerPrecision.set(0);
  record.doubleClickSpeed.set(4);
  record.currentDpiLevel = 5;
  record.reportRate = 2;
  return record;
}

void ResetProfile(ProfileSet& working, int slot) {
  // Slots outside 0-3 are ignored.
  if (slot < 0 || slot >= kProfileCount) return;
  working[static_cast<size_t>(slot)] = DefaultProfile(slot);
}

fs::path UserDefaultFilePath(const fs::path& programFolder) {
  return programFolder / "Config" / kUserDefaultFileName;
}

void ResetAllProfiles(ProfileSet& working, LightTable& lights, const fs::path& programFolder) {
  for (int slot = 0; slot < kProfileCount; ++slot) ResetProfile(working, slot);
  ResetLightTable(lights);
  // The folder is made for the user to drop the file in; beside a system-wide
  // installation that fails harmlessly.
  std::error_code ignored;
  fs::create_directories(programFolder / "Config", ignored);
  fs::path userDefault = UserDefaultFilePath(programFolder);
  // Each record is read over, so a missing file leaves the defaults and a short file changes only
  // its first bytes.
  for (auto& record : working) ReadRecordFile(userDefault, record);
}

fs::path SlotFilePath(const fs::path& configFolder, int slot) {
  return configFolder / ("default" + std::to_string(slot));
}

ReadResult ReadRecordFile(const fs::path& path, ProfileRecord& record) {
  return ReadFilePrefix(path, RecordBytes(record));
}

WriteResult WriteRecordFile(const fs::path& path, const ProfileRecord& record) {
  return WriteFileAtomic(path, RecordBytes(record));
}

// Load fills only the reads and Save only the writes; the other array keeps its value-initialized
// entries, which still take part in the check.
bool SlotFilesResult::ok() const {
  return folderOk && std::all_of(reads.begin(), reads.end(), [](const ReadResult& r) { return r.ok(); }) &&
         std::all_of(writes.begin(), writes.end(), [](const WriteResult& w) { return w.ok; });
}

SlotFilesResult LoadSlotFiles(ProfileSet& working, const MessageCallback& onMessage) {
  SlotFilesResult result;
  auto folder = EnsureConfigFolder(onMessage);
  // Without the folder no file is touched and the records stay as they were.
  if (!folder) {
    result.folderOk = false;
    return result;
  }
  // Reads land on the records' current contents, so a slot without a file keeps what it held.
  for (int slot = 0; slot < kProfileCount; ++slot)
    result.reads[static_cast<size_t>(slot)] =
        ReadRecordFile(SlotFilePath(*folder, slot), working[static_cast<size_t>(slot)]);
  return result;
}

SlotFilesResult SaveSlotFiles(const ProfileSet& working, const MessageCallback& onMessage) {
  SlotFilesResult result;
  auto folder = EnsureConfigFolder(onMessage);
  if (!folder) {
    result.folderOk = false;
    return result;
  }
  // A failed slot does not stop the loop; later slots are still written, and each result is kept.
  for (int slot = 0; slot < kProfileCount; ++slot)
    result.writes[static_cast<size_t>(slot)] =
        WriteRecordFile(SlotFilePath(*folder, slot), working[static_cast<size_t>(slot)]);
  return result;
}

ReadResult ImportProfile(const fs::path& path, ProfileRecord& record) { return ReadRecordFile(path, record); }

WriteResult ExportProfile(const fs::path& path, const ProfileRecord& record) {
  return WriteRecordFile(path, record);
}

}  // namespace qm27
