// Read and programming sequences over the command link.
#include "qm27/image/device_programming.h"

#include <algorithm>

#include "qm27/bytes/le.h"
#include "qm27/comm/qm27_usb_comm.h"

namespace qm27 {
namespace {

// The reason the link gives for the command that just failed.
LinkResult Failed(const CQM27USBComm& link) {
  // A failed command with no recorded reason still reports kDeviceError, so a failure never comes
  // back as kNone.
  const LinkFailure failure = link.GetLastFailure();
  return {failure == LinkFailure::kNone ? LinkFailure::kDeviceError : failure};
}

// progress is optional: an empty function is skipped.
void Report(const ProgressFn& progress, const ProgrammingProgress& counts) {
  if (progress) progress(counts);
}

// Reads the whole page from offset 0; a nonzero return from FlashRead counts as success.
bool ReadPage(CQM27USBComm& link, uint8_t page, std::span<uint8_t, kImagePageSize> out) {
  return link.FlashRead(page, 0, static_cast<int>(out.size()), out.data()) != 0;
}

// Pages are compared as 64 little-endian 32-bit words.
bool SamePage(std::span<const uint8_t, kImagePageSize> a, std::span<const uint8_t, kImagePageSize> b) {
  for (std::size_t i = 0; i < kImagePageSize; i += 4)
    if (ReadLe32(&a[i]) != ReadLe32(&b[i])) return false;
  return true;
}

}  // namespace

LinkResult ReadImage(CQM27USBComm& link, DeviceImage& image, const ProgressFn& progress) {
  if (!link.SetMcuMode(true)) return Failed(link);
  ProgrammingProgress counts;
  DeviceImage read = image;
  for (uint8_t page : kImagePageNumbers) {
    if (!ReadPage(link, page, read.Page(page))) return Failed(link);
    ++counts.pagesRead;
    Report(progress, counts);
  }
  if (!link.SetMcuMode(false)) return Failed(link);
  // Only a complete read replaces the image, so a failed one leaves no mix of
  // two mice's pages behind.
  image = read;
  // The settings page now came whole from this mouse, so WriteImage will not adopt kept bytes
  // again. The read also replaced any reset byte chosen before, so defaultsByteSet is cleared.
  image.keptBytesFromDevice = true;
  image.defaultsByteSet = false;
  return LinkResult::Ok();
}

// A single ReadDeviceState fills the link; the getters then copy out of it. The buffers are zeroed
// first, so values the getters leave untouched stay 0.
LinkResult ReadState(CQM27USBComm& link, DeviceState& state) {
  if (!link.ReadDeviceState()) return Failed(link);
  uint8_t dpiSteps[kProfileCount] = {};
  uint8_t reportRates[kProfileCount] = {};
  link.GetProfileSteps(dpiSteps, reportRates);
  state.activeProfile = static_cast<uint8_t>(link.GetActiveProfile());
  std::copy(std::begin(dpiSteps), std::end(dpiSteps), state.dpiSteps.begin());
  std::copy(std::begin(reportRates), std::end(reportRates), state.reportRates.begin());
  return LinkResult::Ok();
}

LinkResult WriteImage(CQM27USBComm& link, DeviceImage& image, const ProgressFn& progress) {
  if (!link.SetMcuMode(true)) return Failed(link);
  ProgrammingProgress counts;
  for (uint8_t page : kImagePageNumbers) {
    FlashPage current;
    current.fill(0xFF);
    // The buffer starts at 0xFF so bytes the read leaves untouched hold a known value.
    if (!ReadPage(link, page, current)) return Failed(link);
    ++counts.pagesRead;
    Report(progress, counts);
    // Adopting before SamePage means both the comparison and the write use the mouse's own kept
    // bytes. An image that was only built therefore never sends placeholders there.
    if (page == kSettingsPageNumber && !image.keptBytesFromDevice) image.AdoptKeptBytes(current);
    if (SamePage(current, image.Page(page))) continue;
    // Only pages that differ are erased and rewritten. pagesRead counts every page, while
    // pagesErased and pagesWritten count only the changed ones.
    if (!link.FlashErase(page)) return Failed(link);
    ++counts.pagesErased;
    Report(progress, counts);
    if (!link.FlashWrite(page, 0, static_cast<int>(kImagePageSize), image.Page(page).data()))
      return Failed(link);
    ++counts.pagesWritten;
    Report(progress, counts);
  }
  if (!link.SetMcuMode(false)) return Failed(link);
  return LinkResult::Ok();
}

LinkResult WriteState(CQM27USBComm& link, const DeviceState& state) {
  if (!link.WriteDeviceSettings(state.dpiSteps.data(), state.reportRates.data(), state.activeProfile))
    return Failed(link);
  return LinkResult::Ok();
}

}  // namespace qm27
