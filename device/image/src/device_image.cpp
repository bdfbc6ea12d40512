// The image's page views, its kept bytes and the merge of read values.
#include <algorithm>
#include <cstring>

#include "qm27/image/device_image.h"

namespace qm27 {
namespace {

// Settings-page ranges the tool never builds: they keep the mouse's values.
struct ByteRange {
  // Settings-page byte ranges that AdoptKeptBytes copies from the mouse's page 5. Because they
  // come from offsetof and sizeof, they follow SettingsPage's layout. The AdoptKeptBytes test pins
  // them at bytes 176–191 and 224–255.
  std::size_t offset;
  std::size_t size;
};
constexpr ByteRange kKeptRanges[] = {{offsetof(SettingsPage, keptA), sizeof(SettingsPage::keptA)},
                                     {offsetof(SettingsPage, keptB), sizeof(SettingsPage::keptB)}};

}  // namespace

// Every byte starts as 0xFF, the same fill BuildImage gives sequence pages and the value the tests
// treat as free, so bytes nothing builds or reads stay 0xFF.
DeviceImage::DeviceImage() {
  std::memset(&settingsPage, 0xFF, sizeof settingsPage);
  for (auto& page : sequencePages) page.fill(0xFF);
}

std::span<uint8_t, kImagePageSize> DeviceImage::SettingsBytes() { return RecordBytes(settingsPage); }

std::span<const uint8_t, kImagePageSize> DeviceImage::SettingsBytes() const {
  return RecordBytes(settingsPage);
}

// The settings page number selects the settings bytes. Any other number is clamped with std::min,
// so a number past the last sequence page reads and writes that last page.
std::span<uint8_t, kImagePageSize> DeviceImage::Page(uint8_t page) {
  if (page == kSettingsPageNumber) return SettingsBytes();
  return sequencePages[std::min<uint8_t>(page, kProfileCount - 1)];
}

std::span<const uint8_t, kImagePageSize> DeviceImage::Page(uint8_t page) const {
  if (page == kSettingsPageNumber) return SettingsBytes();
  return sequencePages[std::min<uint8_t>(page, kProfileCount - 1)];
}

// The reset byte lies inside a kept range (228 is in 224–255). The flag is what lets
// AdoptKeptBytes put this value back after copying the mouse's bytes over it.
void DeviceImage::SetDefaultsByte() {
  SettingsBytes()[kSettingsPageResetByte] = kSettingsPageResetValue;
  defaultsByteSet = true;
}

// The built reset byte is saved before the copy and restored only when SetDefaultsByte chose it;
// otherwise the mouse's value stays. Setting keptBytesFromDevice stops WriteImage from adopting
// again.
void DeviceImage::AdoptKeptBytes(std::span<const uint8_t, kImagePageSize> page5) {
  auto bytes = SettingsBytes();
  const uint8_t defaultsByte = bytes[kSettingsPageResetByte];
  for (const ByteRange& range : kKeptRanges)
    std::copy_n(page5.begin() + range.offset, range.size, bytes.begin() + range.offset);
  if (defaultsByteSet) bytes[kSettingsPageResetByte] = defaultsByte;
  keptBytesFromDevice = true;
}

void ResetProfile(ProfileSet& working, int slot, DeviceImage& image) {
  ResetProfile(working, slot);
  image.SetDefaultsByte();
}

void ResetAllProfiles(ProfileSet& working, DeviceImage& image, const std::filesystem::path& programFolder) {
  ResetAllProfiles(working, image.settingsPage.lightTable, programFolder);
  image.SetDefaultsByte();
}

// applied receives the same record as working, so both match the mouse afterwards. The returned
// slot is clamped, so an active profile of 9 gives the last slot.
int MergeDeviceIntoProfiles(const DeviceImage& image, const DeviceState& state, ProfileSet& working,
                            ProfileSet& applied) {
  for (int i = 0; i < kProfileCount; ++i) {
    const auto& block = image.settingsPage.sensorBlocks[i].bytes;
    std::copy(std::begin(block), std::end(block), SensorBlock(working[i]).begin());
    working[i].currentDpiLevel = state.dpiSteps[i];
    working[i].reportRate = state.reportRates[i];
    applied[i] = working[i];
  }
  return std::min<int>(state.activeProfile, kProfileCount - 1);
}

}  // namespace qm27
