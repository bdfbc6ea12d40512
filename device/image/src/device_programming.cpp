// Read and programming sequences over the command link.
#include "qm27/device_programming.h"

#include <algorithm>

#include "qm27/le.h"
#include "qm27/qm27_usb_comm.h"

namespace qm27 {
namespace {

constexpr uint8_t kAllProfilesMask = 0x0F;

void Report(const ProgressFn& progress, const ProgrammingProgress& counts) {
  if (progress) progress(counts);
}

bool ReadPage(CQM27USBComm& link, uint8_t page, std::span<uint8_t, kFlashPageSize> out) {
  return link.FlashRead(page, 0, kFlashPageSize, out.data()) != 0;
}

// The mouse compares pages as 64 little-endian words; so do we.
bool SamePage(std::span<const uint8_t, kFlashPageSize> a, std::span<const uint8_t, kFlashPageSize> b) {
  for (std::size_t i = 0; i < kFlashPageSize; i += 4)
    if (ReadLe32(&a[i]) != ReadLe32(&b[i])) return false;
  return true;
}

// Two per-profile 4-bit values in one byte: profile 0 (or 2) low, 1 (or 3) high.
uint8_t Pair(uint8_t low, uint8_t high) {
  return static_cast<uint8_t>((low & 0x0F) | ((high & 0x0F) << 4));
}

}  // namespace

bool ReadImage(CQM27USBComm& link, DeviceImage& image, const ProgressFn& progress) {
  if (!link.SetMcuMode(1)) return false;
  ProgrammingProgress counts;
  DeviceImage read = image;
  for (uint8_t page : kImagePageNumbers) {
    if (!ReadPage(link, page, read.Page(page))) return false;
    ++counts.pagesRead;
    Report(progress, counts);
  }
  if (!link.SetMcuMode(0)) return false;
  // Only a complete read replaces the image, so a failed one leaves no mix of
  // two mice's pages behind.
  image = read;
  image.keptBytesFromDevice = true;
  image.defaultsByteSet = false;
  return true;
}

bool ReadState(CQM27USBComm& link, DeviceState& state) {
  if (!link.GetDeviceInfo() || !link.GetDpi() || !link.GetReportRate()) return false;
  uint8_t dpiSteps[kProfileCount] = {};
  uint8_t reportRates[kProfileCount] = {};
  link.GetProfileSteps(dpiSteps, reportRates);
  state.activeProfile = static_cast<uint8_t>(link.GetActiveProfile());
  std::copy(std::begin(dpiSteps), std::end(dpiSteps), state.dpiSteps.begin());
  std::copy(std::begin(reportRates), std::end(reportRates), state.reportRates.begin());
  return true;
}

bool WriteImage(CQM27USBComm& link, DeviceImage& image, const ProgressFn& progress) {
  if (!link.SetMcuMode(1)) return false;
  ProgrammingProgress counts;
  for (uint8_t page : kImagePageNumbers) {
    FlashPage current;
    current.fill(0xFF);
    if (!ReadPage(link, page, current)) return false;
    ++counts.pagesRead;
    Report(progress, counts);
    if (page == kSettingsPageNumber && !image.keptBytesFromDevice) image.AdoptKeptBytes(current);
    if (SamePage(current, image.Page(page))) continue;
    if (!link.FlashErase(page)) return false;
    ++counts.pagesErased;
    Report(progress, counts);
    if (!link.FlashWrite(page, 0, kFlashPageSize, image.Page(page).data())) return false;
    ++counts.pagesWritten;
    Report(progress, counts);
  }
  return link.SetMcuMode(0) != 0;
}

bool WriteState(CQM27USBComm& link, const DeviceState& state) {
  const auto& dpi = state.dpiSteps;
  const auto& rates = state.reportRates;
  return link.SetDpi(kAllProfilesMask, Pair(dpi[0], dpi[1]), Pair(dpi[2], dpi[3])) &&
         link.SetReportRate(kAllProfilesMask, Pair(rates[0], rates[1]), Pair(rates[2], rates[3])) &&
         link.SetCustomMode(state.activeProfile);
}

}  // namespace qm27
