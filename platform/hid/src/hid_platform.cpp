// Interface paths, enumeration, probing and opening over both backends
// (hidraw nodes and virtual devices).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "hid_internal.h"

namespace qm27::hid {
namespace detail {
namespace {

constexpr const char* kCollectionMarker = "#col";
// Bounds each wait for a virtual device's hello packet, in probing, opening and enumeration alike.
constexpr int kVirtualHelloTimeoutMs = 1000;

enum class NodeKind { kHidraw, kVirtual };

// A socket counts as a virtual device and a character device as a hidraw node; a failed stat maps
// its errno through OpenError.
int KindOf(const std::string& node, NodeKind& kind) {
  struct stat st;
  if (stat(node.c_str(), &st) != 0) return OpenError(errno);
  if (S_ISSOCK(st.st_mode))
    kind = NodeKind::kVirtual;
  else if (S_ISCHR(st.st_mode))
    kind = NodeKind::kHidraw;
  else
    return kErrNotEnoughMemory;  // no HID interface: no capabilities to read
  return kOk;
}

// Node information; for a virtual device also its connection (fd) when wanted.
int ReadNode(const std::string& node, NodeInfo& info, NodeKind& kind, int* connection) {
  int result = KindOf(node, kind);
  if (result != kOk) return result;
  // A hidraw node is only read here, never kept open, so connection is left untouched and callers
  // must preset it (Open uses -1).
  if (kind == NodeKind::kHidraw) return HidrawReadInfo(node, info);
  int fd;
  result = VirtualConnect(node, fd, info, kVirtualHelloTimeoutMs);
  if (result != kOk) return result;
  // Without a caller that keeps the connection, it is closed at once, since the hello alone has
  // filled info.
  if (connection)
    *connection = fd;
  else
    close(fd);
  return kOk;
}

}  // namespace

// Paths without a valid marker name the whole node with collection 0. The text after the last
// "#col" must be one to four decimal digits and not zero, so "x#col00" and "x#col12345" stay whole
// paths. "/dev/hidraw3#col02" gives node "/dev/hidraw3" and collection 1.
InterfaceRef SplitInterfacePath(const std::string& path) {
  InterfaceRef ref{path, 0};
  const size_t marker = path.rfind(kCollectionMarker);
  if (marker == std::string::npos) return ref;
  const std::string digits = path.substr(marker + 4);
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
    return ref;
  const unsigned long number = std::strtoul(digits.c_str(), nullptr, 10);
  if (number == 0) return ref;
  ref.node = path.substr(0, marker);
  ref.collection = number - 1;
  return ref;
}

std::string CollectionPath(const std::string& node, size_t index) {
  char suffix[16];
  // %02zu pads to at least two digits, so index 0 gives "#col01" and index 99 gives "#col100", and
  // SplitInterfacePath reads both back.
  std::snprintf(suffix, sizeof suffix, "%s%02zu", kCollectionMarker, index + 1);
  return node + suffix;
}

ReadFilter FilterFor(const std::vector<CollectionCaps>& collections, size_t collection) {
  ReadFilter filter;
  // Report ids of any kind in any collection mean the whole descriptor uses them; only with none
  // at all do reads get a zero id byte prepended.
  bool anyIds = false;
  for (const auto& c : collections)
    anyIds = anyIds || !c.inputReportIds.empty() || !c.outputReportIds.empty() || !c.featureReportIds.empty();
  filter.prependZeroId = !anyIds;
  if (collection < collections.size())
    filter.longestReport = collections[collection].block.caps.inputReportByteLength;
  // Filtering by id is needed only when several collections share one node; an index past the end
  // leaves every field at its default except prependZeroId.
  if (anyIds && collections.size() > 1 && collection < collections.size()) {
    filter.byReportId = true;
    filter.reportIds = collections[collection].inputReportIds;
  }
  return filter;
}

}  // namespace detail

using namespace detail;

int ReadReportDescriptor(const std::string& path, HidAttributes& attributes,
                         std::vector<uint8_t>& descriptor) {
  NodeInfo info;
  NodeKind kind;
  // The collection suffix is dropped, so every collection of a node reports the same attributes
  // and descriptor.
  int result = ReadNode(SplitInterfacePath(path).node, info, kind, nullptr);
  if (result != kOk) return result;
  attributes = info.attributes;
  descriptor = std::move(info.descriptor);
  return kOk;
}

size_t CollectionIndexOfPath(const std::string& path) { return SplitInterfacePath(path).collection; }

int EnumerateInterfaces(std::vector<std::string>& paths) {
  paths.clear();
  std::vector<std::string> hidraw, virtuals;
  // A udev failure returns -1 before any virtual device is listed, leaving paths empty.
  if (UdevListHidrawNodes(hidraw) != 0) return -1;
  ListVirtualNodes(virtuals);
  auto addNode = [&paths](const std::string& node, const NodeInfo& info) {
    std::vector<CollectionCaps> collections;
    // A descriptor that does not parse, or has one top-level collection, gives the bare node path.
    // Two or more collections give one "#colNN" path each, e.g. three collections give #col01 to
    // #col03.
    if (!ParseReportDescriptor(info.descriptor.data(), info.descriptor.size(), collections) ||
        collections.size() == 1) {
      paths.push_back(node);  // probing will tell what is wrong with it
      return;
    }
    for (size_t i = 0; i < collections.size(); ++i) paths.push_back(CollectionPath(node, i));
  };
  for (const auto& node : hidraw) {
    NodeInfo info;
    // Its result is not checked: a failed read leaves an empty descriptor, which lands in the
    // bare-path case.
    HidrawReadInfo(node, info);
    addNode(node, info);
  }
  for (const auto& node : virtuals) {
    NodeInfo info;
    int fd;
    const int connected = VirtualConnect(node, fd, info, kVirtualHelloTimeoutMs);
    if (connected == kErrAccessDenied) paths.push_back(node);  // probing will tell the user why
    if (connected != kOk) continue;                            // else a stale file
    close(fd);
    addNode(node, info);
  }
  return 0;
}

bool ProbeCaps(const std::string& path, HidDeviceCaps& out, int* result) {
  out = HidDeviceCaps{};
  int local = kOk;
  // why aliases the caller's result when one is given, else a local, so every step below reports
  // through one name.
  int& why = result ? *result : local;
  const InterfaceRef ref = SplitInterfacePath(path);
  NodeInfo info;
  NodeKind kind;
  why = ReadNode(ref.node, info, kind, nullptr);
  if (why != kOk) return false;
  std::vector<CollectionCaps> collections;
  const bool parsed = ParseReportDescriptor(info.descriptor.data(), info.descriptor.size(), collections);
  if (!parsed || ref.collection >= collections.size()) {
    // A descriptor that does not parse maps to kErrNotEnoughMemory, the code KindOf uses for a
    // file with no HID interface; a collection index past the parsed ones maps to
    // kErrFileNotFound.
    why = parsed ? kErrFileNotFound : kErrNotEnoughMemory;
    return false;
  }
  out = collections[ref.collection].block;
  out.attributes = info.attributes;
  return true;
}

int HidDevice::Open(const std::string& path, unsigned access, std::unique_ptr<HidDevice>& out) {
  out.reset();
  const InterfaceRef ref = SplitInterfacePath(path);
  NodeInfo info;
  NodeKind kind;
  int fd = -1;
  int result = ReadNode(ref.node, info, kind, &fd);
  if (result != kOk) return result;
  std::vector<CollectionCaps> collections;
  const bool parsed = ParseReportDescriptor(info.descriptor.data(), info.descriptor.size(), collections);
  if (!parsed || ref.collection >= collections.size()) {
    if (fd >= 0) close(fd);
    return parsed ? kErrFileNotFound : kErrNotEnoughMemory;
  }
  // Access with neither read nor write asks only for a query, and MakeFdDevice then gets fd -1.
  const bool query = (access & (kAccessRead | kAccessWrite)) == 0;
  if (kind == NodeKind::kVirtual && query) {
    close(fd);  // the hello has shown the device is there
    fd = -1;
  }
  // ReadNode never opens a hidraw node, so fd is still -1 here; only a read or write request opens
  // it, with a mode that follows access.
  if (kind == NodeKind::kHidraw && !query) {
    result = HidrawOpen(ref.node, access, fd);
    if (result != kOk) return result;
  }
  // The filter is built from the whole descriptor, because whether report ids are used depends on
  // every collection, not just this one.
  out = MakeFdDevice(path, fd, kind == NodeKind::kVirtual, access, FilterFor(collections, ref.collection));
  return kOk;
}

}  // namespace qm27::hid
