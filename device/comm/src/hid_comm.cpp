/*
 * Implements the single-device transport and the search by ids. CHIDComm owns one platform handle:
 * Open probes the path's capability block, opens it with access that matches its report lengths,
 * probes again into deviceCaps and only then marks itself open. Every method passes its code
 * through SetResult, so lastError always mirrors the value returned. CStdHIDComm's Open copies ids
 * and usage from deviceCaps after a successful open, and FindStored and FindDevice both go through
 * Search, which lists every interface, probes each one, filters it and returns the index-th match.
 */
#include "qm27/comm/hid_comm.h"

#include <cstring>

namespace qm27 {

using namespace qm27::hid;

// Codes without a case of their own fall back to "error " and the number, so any code still gives
// a line of text.
std::string ResultText(int code) {
  switch (code) {
    case kOk: return "success";
    case kResultSearchFailed: return "the HID devices could not be searched";
    case kErrFileNotFound: return "no such device";
    case kErrAccessDenied: return "permission denied";
    case kErrInvalidHandle: return "the device is not open";
    case kErrNotEnoughMemory: return "no HID capabilities can be read from it";
    case kErrOutOfMemory: return "the system is out of memory or threads";
    case kErrGenFailure: return "the device failed the transfer";
    case kErrInvalidParameter: return "the report is empty or too long for the device";
    case kErrAlreadyExists: return "already registered for device changes";
    case kErrOperationAborted: return "the transfer was interrupted";
    case kErrOpenFailed: return "the system cannot open it";
    case kErrCantOpen: return "nothing is open to close";
    case kErrDeviceNotConnected: return "the device is not connected";
    case kErrAlreadyInitialized: return "the device is already open";
    case kErrInsufficientBuffer: return "the report is too long";
    case kErrTimeout: return "the transfer timed out";
    default: return "error " + std::to_string(code);
  }
}

// ---------------------------------------------------------------- CHIDComm

CHIDComm::~CHIDComm() {
  if (device_) CHIDComm::Close();
}

int CHIDComm::Open(const std::string& path) {
  if (device_) return SetResult(kErrAlreadyInitialized);
  HidDeviceCaps probed{};
  // A failed probe leaves its reason in lastError; an override that does not
  // say stands for unreadable capabilities.
  SetResult(kErrNotEnoughMemory);
  if (!ProbeCaps(path, probed)) return SetResult(lastError == kOk ? kErrNotEnoughMemory : lastError.load());

  // Query access is always asked for; an interface with 8-byte input reports and no output reports
  // opens as query plus read, without write.
  unsigned access = kAccessQuery;
  if (probed.caps.inputReportByteLength != 0) access |= kAccessRead;
  if (probed.caps.outputReportByteLength != 0) access |= kAccessWrite;
  std::unique_ptr<HidDevice> opened;
  if (int result = HidDevice::Open(path, access, opened); result != kOk) return SetResult(result);

  device_ = std::move(opened);
  devicePath = path;
  // GetCaps probes devicePath again instead of asking the handle; if that fails the handle is
  // dropped and open_ stays false, so IsOpen never reports a half-filled object.
  if (GetCaps(deviceCaps) != kOk) {
    device_.reset();
    return SetResult(kErrNotEnoughMemory);
  }
  // The release store pairs with the acquire load in IsOpen: a thread that sees true also sees
  // devicePath and deviceCaps filled in.
  open_.store(true, std::memory_order_release);
  return SetResult(kOk);
}

int CHIDComm::Close() {
  if (!device_) return SetResult(kErrCantOpen);
  // open_ is cleared before the handle is destroyed, so IsOpen turns false before the device is
  // gone.
  open_ = false;
  device_.reset();
  return SetResult(kOk);
}

int CHIDComm::Write(const uint8_t* data, size_t length, size_t* bytesWritten, int timeoutMs) {
  size_t local = 0;
  // A null bytesWritten sends the count to a local, so the caller's count is zeroed even on the
  // early return.
  size_t& count = bytesWritten ? *bytesWritten : local;
  count = 0;
  if (!device_) return SetResult(kErrInvalidHandle);
  return SetResult(device_->Write(data, length, count, timeoutMs));
}

int CHIDComm::Read(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs) {
  size_t local = 0;
  size_t& count = bytesRead ? *bytesRead : local;
  count = 0;
  if (!device_) return SetResult(kErrInvalidHandle);
  return SetResult(device_->Read(buffer, length, count, timeoutMs));
}

int CHIDComm::GetCaps(HidDeviceCaps& out) {
  if (!device_) return SetResult(kErrInvalidHandle);
  return SetResult(ProbeCaps(devicePath, out) ? kOk : kErrNotEnoughMemory);
}

bool CHIDComm::ProbeCaps(const std::string& path, HidDeviceCaps& out) {
  out = HidDeviceCaps{};
  int result = kOk;
  const bool probed = hid::ProbeCaps(path, out, &result);
  if (!probed) SetResult(result);
  return probed;
}

int CHIDComm::FormatReport(const uint8_t* data, size_t length, HidReport& out, uint8_t reportId) {
  // With the 256-byte buffer, at most 254 data bytes are accepted; a 7-byte command gives
  // out.length 8, the report id included.
  if (length > sizeof(out.data) - 2) return SetResult(kErrInsufficientBuffer);
  out.data[0] = reportId;
  if (length != 0) std::memcpy(out.data + 1, data, length);
  out.length = static_cast<uint32_t>(length + 1);
  return SetResult(kOk);
}

void CHIDComm::Interrupt() {
  if (device_) device_->Interrupt();
}

void CHIDComm::CollectUnread() {
  if (device_) device_->CollectUnread();
}

// ------------------------------------------------------------- CStdHIDComm

int CStdHIDComm::Open(const std::string& path) {
  // The ids and usage are replaced only on success; a failed open keeps those of the device opened
  // before.
  int result = CHIDComm::Open(path);
  if (result == kOk) {
    vendorId = deviceCaps.attributes.vendorId;
    productId = deviceCaps.attributes.productId;
    usagePage_ = deviceCaps.caps.usagePage;
    usage_ = deviceCaps.caps.usage;
  }
  return result;
}

int CStdHIDComm::OpenStored() {
  // Zero ids mean nothing has been opened yet, so there is nothing to search for.
  if (vendorId == 0 || productId == 0) return SetResult(kResultSearchFailed);
  std::string path;
  if (int result = FindStored(path); result != kOk) return SetResult(result);
  return Open(path);
}

int CStdHIDComm::FindStored(std::string& pathOut) {
  if (vendorId == 0 || productId == 0) return SetResult(kResultSearchFailed);
  return SetResult(Search(vendorId, productId, usagePage_, usage_, 0, pathOut));
}

int CStdHIDComm::FindDevice(uint16_t vendor, uint16_t product, uint16_t index, std::string& pathOut) {
  // A usage page of 0 lets any collection of the device match.
  return SetResult(Search(vendor, product, 0, 0, index, pathOut));
}

int CStdHIDComm::Search(uint16_t vendor, uint16_t product, uint16_t usagePage, uint16_t usage, uint16_t index,
                        std::string& pathOut) {
  std::vector<std::string> paths;
  if (EnumerateInterfaces(paths) != kOk) return kResultSearchFailed;
  unsigned matches = 0;
  for (const auto& path : paths) {
    HidDeviceCaps caps{};
    // Interfaces whose capabilities cannot be read are skipped; the code that ProbeCaps left in
    // lastError is overwritten by the caller's SetResult.
    if (!ProbeCaps(path, caps)) continue;
    if (caps.attributes.vendorId != vendor || caps.attributes.productId != product) continue;
    if (usagePage != 0 && (caps.caps.usagePage != usagePage || caps.caps.usage != usage)) continue;
    // The post-increment counts matches from 0: with index 1, the first match tests 0 >= 1 and is
    // passed over, and the second tests 1 >= 1 and is returned.
    if (matches++ >= index) {
      pathOut = path;
      return kOk;
    }
  }
  return kErrFileNotFound;
}

}  // namespace qm27
