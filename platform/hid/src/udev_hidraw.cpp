// Everything that talks to libudev: listing hidraw nodes, their ids and
// descriptors, and the hidraw add/remove monitor.
#include <libudev.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "hid_internal.h"
#include "qm27/hid/vhid_wire.h"

namespace qm27::hid::detail {
namespace {

// One overloaded deleter serves every libudev type, so a UdevPtr releases each object with the
// unref call for its type.
struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// Number at the end of "/dev/hidrawN", so hidraw10 sorts after hidraw9.
long NodeNumber(const std::string& node) {
  // For "/dev/hidraw12" the last non-digit is 'w', so digits points at "12" and the result is 12;
  // a path with no trailing digits gives -1 and sorts first.
  size_t digits = node.find_last_not_of("0123456789") + 1;
  return digits < node.size() ? std::strtol(node.c_str() + digits, nullptr, 10) : -1;
}

void ReadHidIds(udev_device* hidParent, HidAttributes& attributes) {
  // HID_ID is "BUS:VENDOR:PRODUCT" in hex, e.g. "0003:0000046D:0000C52B".
  const char* id = udev_device_get_property_value(hidParent, "HID_ID");
  unsigned bus = 0, vendor = 0, product = 0;
  // The hex fields are parsed wide and cut to 16 bits, so "0000046D" gives vendor 0x046D; a
  // missing or malformed property leaves the attributes as the caller set them.
  if (id && std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) == 3) {
    attributes.vendorId = static_cast<uint16_t>(vendor);
    attributes.productId = static_cast<uint16_t>(product);
  }
}

void ReadUsbVersion(udev_device* device, HidAttributes& attributes) {
  // Only a USB ancestor carries bcdDevice, so other buses leave versionNumber unchanged. The
  // string is hex, so "0111" gives 0x0111.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
  const char* bcd = usb ? udev_device_get_sysattr_value(usb, "bcdDevice") : nullptr;
  if (bcd) attributes.versionNumber = static_cast<uint16_t>(std::strtoul(bcd, nullptr, 16));
}

void ReadSysfsDescriptor(udev_device* hidParent, std::vector<uint8_t>& descriptor) {
  const char* syspath = udev_device_get_syspath(hidParent);
  if (!syspath) return;
  std::ifstream in(std::string(syspath) + "/report_descriptor", std::ios::binary);
  if (!in) return;
  descriptor.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An oversized descriptor is dropped whole, and the empty result makes HidrawReadInfo read it
  // through the node instead.
  if (descriptor.size() > vhid::kMaxDescriptorSize) descriptor.clear();
}

class Monitor final : public UdevHidrawMonitor {
 public:
  Monitor(UdevPtr<udev> context, UdevPtr<udev_monitor> monitor)
      : context_(std::move(context)), monitor_(std::move(monitor)) {}
  int Fd() const override { return udev_monitor_get_fd(monitor_.get()); }
  // udev_monitor_receive_device returns null when nothing is pending; actions other than add and
  // remove, such as change, also give 0.
  uintptr_t ReadEvent() override {
    UdevPtr<udev_device> device(udev_monitor_receive_device(monitor_.get()));
    const char* action = device ? udev_device_get_action(device.get()) : nullptr;
    if (!action) return 0;
    std::string_view a = action;
    if (a == "add") return kDeviceArrival;
    if (a == "remove") return kDeviceRemoveComplete;
    return 0;
  }

 private:
  // Members are destroyed in reverse order, so monitor_ is released before the context it was made
  // from.
  UdevPtr<udev> context_;
  UdevPtr<udev_monitor> monitor_;
};

}  // namespace

int UdevListHidrawNodes(std::vector<std::string>& nodes) {
  UdevPtr<udev> context(udev_new());
  if (!context) return -1;
  UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
  // nodes is appended to, not cleared; a failure here returns -1 and leaves it as it was.
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0) return -1;
  // Scanning an empty or missing class folder is no failure: there are no nodes.
  udev_enumerate_scan_devices(enumerate.get());
  std::vector<std::string> found;
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    // Entries without a device node are skipped; the rest are sorted by trailing number, so
    // hidraw10 follows hidraw9 rather than hidraw1.
    UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    const char* node = device ? udev_device_get_devnode(device.get()) : nullptr;
    if (node) found.emplace_back(node);
  }
  std::sort(found.begin(), found.end(),
            [](const std::string& a, const std::string& b) { return NodeNumber(a) < NodeNumber(b); });
  nodes.insert(nodes.end(), found.begin(), found.end());
  return 0;
}

bool UdevNodeInfo(const std::string& node, NodeInfo& info) {
  struct stat st;
  if (stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  UdevPtr<udev> context(udev_new());
  if (!context) return false;
  // Looking up by device number instead of by name lets a symlinked path resolve, and the
  // subsystem check below rejects character devices that are not hidraw.
  UdevPtr<udev_device> device(udev_device_new_from_devnum(context.get(), 'c', st.st_rdev));
  if (!device) return false;
  const char* subsystem = udev_device_get_subsystem(device.get());
  if (!subsystem || std::string_view(subsystem) != "hidraw") return false;
  // The hid parent, not the hidraw device, holds HID_ID and the report_descriptor file.
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
  if (!hid) return false;
  info.attributes = HidAttributes{};
  ReadHidIds(hid, info.attributes);
  ReadUsbVersion(device.get(), info.attributes);
  info.descriptor.clear();
  // true is returned even when no descriptor could be read, so callers check info.descriptor for
  // that.
  ReadSysfsDescriptor(hid, info.descriptor);
  return true;
}

std::unique_ptr<UdevHidrawMonitor> UdevHidrawMonitor::Create() {
  UdevPtr<udev> context(udev_new());
  if (!context) return nullptr;
  // The "udev" source delivers events after udev rules have run, so permissions set by a rule are
  // already in place when an add arrives.
  UdevPtr<udev_monitor> monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
  if (!monitor) return nullptr;
  // The filter is set before receiving is enabled, so only hidraw events are queued; any failure
  // gives nullptr.
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0)
    return nullptr;
  return std::make_unique<Monitor>(std::move(context), std::move(monitor));
}

}  // namespace qm27::hid::detail
