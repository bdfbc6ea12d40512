// The one place that speaks the hidraw ioctl interface.
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "hid_internal.h"

namespace qm27::hid::detail {

int HidrawOpen(const std::string& node, unsigned access, int& fd) {
  // Read-only is also the mode when access has neither read nor write bits; O_NONBLOCK keeps reads
  // from waiting on a device with no pending report.
  int mode = O_RDONLY;
  if ((access & kAccessRead) && (access & kAccessWrite))
    mode = O_RDWR;
  else if (access & kAccessWrite)
    mode = O_WRONLY;
  fd = open(node.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
  return fd >= 0 ? kOk : OpenError(errno);
}

int HidrawDescriptorFromFd(int fd, std::vector<uint8_t>& descriptor) {
  int size = 0;
  // ENOTTY or EINVAL means the ioctl is not understood, so the node is taken as not hidraw and
  // gets the same code as a non-HID file in KindOf.
  if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0)
    return errno == ENOTTY || errno == EINVAL ? kErrNotEnoughMemory : TransferError(errno);  // no hidraw node
  // The kernel bound HID_MAX_DESCRIPTOR_SIZE is also the capacity of raw.value, so a larger size
  // is refused before the copy.
  if (size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) return kErrGenFailure;
  hidraw_report_descriptor raw{};
  raw.size = static_cast<__u32>(size);
  if (ioctl(fd, HIDIOCGRDESC, &raw) < 0) return TransferError(errno);
  descriptor.assign(raw.value, raw.value + size);
  return kOk;
}

int HidrawReadInfo(const std::string& node, NodeInfo& info) {
  // sysfs serves the descriptor to everyone; the node itself may need a udev rule.
  const bool known = UdevNodeInfo(node, info);
  // Udev ids plus a sysfs descriptor need no open; otherwise the node is opened, which can fail
  // for lack of permission.
  if (known && !info.descriptor.empty()) return kOk;
  int fd;
  int result = HidrawOpen(node, kAccessRead, fd);
  if (result != kOk) return result;
  // Ids from the ioctl are used only when udev knew nothing; ids that udev gave are kept as they
  // are.
  if (!known) {
    hidraw_devinfo devinfo{};
    if (ioctl(fd, HIDIOCGRAWINFO, &devinfo) == 0) {
      info.attributes = HidAttributes{};
      info.attributes.vendorId = static_cast<uint16_t>(devinfo.vendor);
      info.attributes.productId = static_cast<uint16_t>(devinfo.product);
    }
  }
  result = HidrawDescriptorFromFd(fd, info.descriptor);
  close(fd);
  return result;
}

}  // namespace qm27::hid::detail
