// Pieces shared by the backends of the HID platform layer. Not installed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qm27/hid/hid_platform.h"

namespace qm27::hid::detail {

// Everything a node (hidraw node or virtual device) tells about itself.
struct NodeInfo {
  HidAttributes attributes;
  std::vector<uint8_t> descriptor;
};

struct InterfaceRef {
  std::string node;
  size_t collection = 0;  // zero-based
};

InterfaceRef SplitInterfacePath(const std::string& path);
std::string CollectionPath(const std::string& node, size_t index);

// How reads of one interface treat the node's input reports.
struct ReadFilter {
  bool byReportId = false;  // only the ids below belong to this interface
  std::vector<uint8_t> reportIds;
  bool prependZeroId = false;  // descriptor without report ids
  size_t longestReport = 0;    // input report byte length of the interface (0: any)
};
ReadFilter FilterFor(const std::vector<CollectionCaps>& collections, size_t collection);

// Maps an errno of a device transfer to a result code.
int TransferError(int err);
// Maps an errno of an open to a result code.
int OpenError(int err);

// An open interface over a file descriptor (hidraw node or virtual-device
// connection). Takes ownership of fd; fd < 0 gives a query-only object.
std::unique_ptr<HidDevice> MakeFdDevice(std::string path, int fd, bool isSocket, unsigned access,
                                        ReadFilter filter);

// hidraw nodes (hidraw_node.cpp, udev_hidraw.cpp).
int HidrawReadInfo(const std::string& node, NodeInfo& info);
int HidrawOpen(const std::string& node, unsigned access, int& fd);
int HidrawDescriptorFromFd(int fd, std::vector<uint8_t>& descriptor);
int UdevListHidrawNodes(std::vector<std::string>& nodes);
// Ids and version from udev; descriptor from sysfs when it can be read there.
bool UdevNodeInfo(const std::string& node, NodeInfo& info);

class UdevHidrawMonitor {
 public:
  virtual ~UdevHidrawMonitor() = default;
  static std::unique_ptr<UdevHidrawMonitor> Create();
  virtual int Fd() const = 0;
  // Reads one pending event; returns kDeviceArrival, kDeviceRemoveComplete or 0 for none.
  virtual uintptr_t ReadEvent() = 0;
};

// Virtual devices (virtual_node.cpp).
std::string VirtualDirectory();                          // empty when unset
void ListVirtualNodes(std::vector<std::string>& nodes);  // sorted by file name
// Connects and reads the hello packet within timeoutMs; fd gets the connection.
int VirtualConnect(const std::string& node, int& fd, NodeInfo& info, int timeoutMs);
bool IsSocket(const std::string& node);

}  // namespace qm27::hid::detail
