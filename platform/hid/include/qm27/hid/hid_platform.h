// Linux substitute for the platform's HID services: enumeration of HID
// interfaces (hidraw nodes and virtual devices), the capability block computed
// from a report descriptor, device files with time-outs, and plug/unplug
// notifications. The transport classes in device/ sit on top of this.
//
// Result codes are the platform's error numbers the transport stores in its
// last-error field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm27::hid {

// Result codes.
inline constexpr int kOk = 0;
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrInvalidHandle = 6;
inline constexpr int kErrNotEnoughMemory = 8;    // no HID capabilities can be read from the interface
inline constexpr int kErrOutOfMemory = 14;       // the system is out of memory, threads or buffers
inline constexpr int kErrOpenFailed = 110;       // the system cannot open it for another reason
inline constexpr int kErrGenFailure = 31;        // the device failed the transfer
inline constexpr int kErrInvalidParameter = 87;  // e.g. an empty or oversized report
inline constexpr int kErrAlreadyExists = 183;
inline constexpr int kErrNoMoreItems = 259;
inline constexpr int kErrOperationAborted = 995;  // a blocked read was interrupted
inline constexpr int kErrIoPending = 997;
inline constexpr int kErrCantOpen = 1011;  // Close: nothing is open
inline constexpr int kErrDeviceNotConnected = 1167;
inline constexpr int kErrAlreadyInitialized = 1247;
inline constexpr int kErrInsufficientBuffer = 1382;
inline constexpr int kErrTimeout = 1460;

// Device-change wParam values delivered with kWmDeviceChange.
inline constexpr uintptr_t kDeviceArrival = 0x8000;
inline constexpr uintptr_t kDeviceRemoveComplete = 0x8004;

// Access bits for Open.
inline constexpr unsigned kAccessQuery = 0;
inline constexpr unsigned kAccessRead = 1;
inline constexpr unsigned kAccessWrite = 2;

struct HidAttributes {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t versionNumber = 0;
};

// Top-level capabilities of one collection, as a HID parser reports them.
struct HidCaps {
  uint16_t usage = 0;
  uint16_t usagePage = 0;
  uint16_t inputReportByteLength = 0;  // longest input report, report id byte included
  uint16_t outputReportByteLength = 0;
  uint16_t featureReportByteLength = 0;
  uint16_t numberLinkCollectionNodes = 0;
  uint16_t numberInputButtonCaps = 0;
  uint16_t numberInputValueCaps = 0;
  uint16_t numberInputDataIndices = 0;
  uint16_t numberOutputButtonCaps = 0;
  uint16_t numberOutputValueCaps = 0;
  uint16_t numberOutputDataIndices = 0;
  uint16_t numberFeatureButtonCaps = 0;
  uint16_t numberFeatureValueCaps = 0;
  uint16_t numberFeatureDataIndices = 0;
};

// One button-caps or value-caps record: what the system and its tools use
// of a field (string, designator, unit and physical items are parsed but
// not kept). The value fields stay zero for buttons.
struct HidFieldCaps {
  uint16_t usagePage = 0;
  uint8_t reportId = 0;
  uint16_t linkCollection = 0;
  uint16_t linkUsage = 0;
  bool isRange = false;
  bool isAbsolute = false;
  // Value caps only.
  uint16_t bitSize = 0;
  uint16_t reportCount = 0;
  int32_t logicalMin = 0;
  // Usage and data index: min and max (equal when not a range).
  uint16_t usageMin = 0, usageMax = 0;
  uint16_t dataIndexMin = 0, dataIndexMax = 0;
};

inline constexpr size_t kCapsArrayEntries = 4;

// The capability block: attributes, top-level capabilities and the first
// four entries of each caps array (the rest stays zero).
struct HidDeviceCaps {
  HidAttributes attributes;
  HidCaps caps;
  HidFieldCaps inputButtonCaps[kCapsArrayEntries];
  HidFieldCaps outputButtonCaps[kCapsArrayEntries];
  HidFieldCaps featureButtonCaps[kCapsArrayEntries];
  HidFieldCaps inputValueCaps[kCapsArrayEntries];
  HidFieldCaps outputValueCaps[kCapsArrayEntries];
  HidFieldCaps featureValueCaps[kCapsArrayEntries];
};

// One top-level collection of a report descriptor with everything the
// capability block needs, plus the report ids that belong to it (empty when
// the descriptor uses no report ids).
struct CollectionCaps {
  HidDeviceCaps block;  // attributes left zero
  std::vector<uint8_t> inputReportIds;
  std::vector<uint8_t> outputReportIds;
  std::vector<uint8_t> featureReportIds;
};

// Parses a HID report descriptor into one entry per top-level collection.
// Returns false with a one-line reason for a malformed descriptor.
bool ParseReportDescriptor(const uint8_t* data, size_t size, std::vector<CollectionCaps>& out,
                           std::string* error = nullptr);

// Interface paths. A node whose descriptor holds several top-level
// collections is several interfaces: "NODE#col01", "NODE#col02", ... (one
// per collection, numbered from 1). A plain node path names its first
// collection.

// Attributes and raw report descriptor of the node behind an interface path
// (a hidraw node or a virtual device); works without read access to the node
// where the system lets us read the descriptor elsewhere. Returns kOk or the
// error: kErrFileNotFound, kErrAccessDenied, kErrDeviceNotConnected,
// kErrNotEnoughMemory (not a HID interface), ...
int ReadReportDescriptor(const std::string& path, HidAttributes& attributes,
                         std::vector<uint8_t>& descriptor);

// Zero-based collection index an interface path names (0 for a plain path).
size_t CollectionIndexOfPath(const std::string& path);

// Paths of every present HID interface in enumeration order: hidraw nodes
// (a node with several top-level collections gives one path per
// collection), then the virtual devices of $QM27T_VIRTUAL_HID_DIR.
// Returns -1 when enumeration itself failed, else 0.
int EnumerateInterfaces(std::vector<std::string>& paths);

// Capability block of any interface path; false when it cannot be opened or
// its descriptor cannot be read or parsed, with the reason in *result when
// given: kErrFileNotFound, kErrAccessDenied, kErrDeviceNotConnected,
// kErrNotEnoughMemory (no HID interface or no usable descriptor), ...
bool ProbeCaps(const std::string& path, HidDeviceCaps& out, int* result = nullptr);

// An open HID interface. Write and Read return the result codes above.
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // Opens path with the access bits. Returns kOk or the error (kErrFileNotFound,
  // kErrAccessDenied, ...). A query-only open (kAccessQuery) only checks that
  // the interface is there; Write and Read on it give kErrAccessDenied.
  static int Open(const std::string& path, unsigned access, std::unique_ptr<HidDevice>& out);

  virtual const std::string& Path() const = 0;

  // Writes one output report (report id first; 0 when the descriptor uses
  // no report ids). timeoutMs < 0 waits without
  // limit. A time-out returns kErrTimeout; a gone device returns
  // kErrDeviceNotConnected. On a virtual device a time-out leaves nothing
  // pending. A hidraw node's kernel may still hold the timed-out report and
  // send it later (it cannot be called back): the next Write waits for it
  // first, within its own time-out, and times out without sending while it
  // is still held.
  virtual int Write(const uint8_t* data, size_t length, size_t& written, int timeoutMs) = 0;

  // Reads one input report of this interface (reports of other collections
  // of the same node are skipped). A report without a report id (descriptor
  // without report ids) comes with a leading 0 byte, as the report byte
  // lengths count it; a buffer shorter than the report gives
  // kErrInsufficientBuffer. Reports longer than the interface's input report
  // byte length are malformed and skipped. timeoutMs < 0 waits until a report
  // arrives, the device goes away (kErrDeviceNotConnected) or Interrupt() is
  // called (kErrOperationAborted).
  virtual int Read(uint8_t* buffer, size_t length, size_t& received, int timeoutMs) = 0;

  // Wakes a Read blocked on another thread at once. Safe from any thread.
  // It is not lost when no Read is blocked yet: the next Read returns
  // kErrOperationAborted at once.
  virtual void Interrupt() = 0;

  // Takes the input reports waiting on the handle into its own queue of
  // unread reports, which keeps the newest 64 as a hidraw file does; Read
  // serves that queue first. A virtual device hands every report to every
  // connection: a handle that nobody reads must not fill up and stall the
  // device. Safe from any thread.
  virtual void CollectUnread() {}
};

// Watches for HID interfaces coming and going (udev hidraw events and the
// virtual-device folder). The callback runs on the watch's own thread with
// kDeviceArrival or kDeviceRemoveComplete. Destroying the watch stops it.
class DeviceWatch {
 public:
  virtual ~DeviceWatch() = default;
  static std::unique_ptr<DeviceWatch> Start(std::function<void(uintptr_t event)> onChange);
};

}  // namespace qm27::hid
