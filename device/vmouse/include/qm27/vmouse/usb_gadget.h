// A USB HID gadget as a mouse port: one HID function made through configfs
// (/sys/kernel/config/usb_gadget) and bound to a USB device controller, so
// any USB host, or this machine's own through dummy_hcd, sees a real USB
// HID device with the port's ids, version and report descriptor. Output
// reports are read from /dev/hidgN, input reports written to it.
//
// Unplug unbinds the gadget from its controller and Plug binds it again;
// destroying the port removes the gadget. Needs root, configfs and the
// libcomposite and usb_f_hid modules.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qm27/vmouse/virtual_mouse.h"

namespace qm27::vmouse {

inline constexpr const char* kGadgetConfigRoot = "/sys/kernel/config/usb_gadget";
inline constexpr const char* kUdcClassFolder = "/sys/class/udc";

// USB device controllers of this machine, sorted by name.
std::vector<std::string> UsbDeviceControllers();

class UsbGadgetPort final : public MousePort {
 public:
  // udc: the controller's name in /sys/class/udc; empty takes the first.
  // The gadget is named after identity.name; a stale gadget of that name
  // (left by a process that died) is removed first. Null with a reason when
  // the gadget cannot be made.
  static std::unique_ptr<UsbGadgetPort> Create(const std::string& udc, const PortIdentity& identity,
                                               OutputHandler onOutput, std::string* error = nullptr);
  ~UsbGadgetPort() override;

  bool Plug(std::string* error) override;
  void Unplug() override;
  bool IsPlugged() const override;
  void SendInput(const uint8_t* report, size_t length) override;
  void SetStalled(bool stalled) override;
  std::string Path() const override;  // "/dev/hidgN"

  const std::string& Controller() const;
  std::string GadgetFolder() const;

 private:
  struct State;
  explicit UsbGadgetPort(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A port factory for Options::port: the mouse as a USB gadget on udc.
PortFactory UsbGadgetPortFactory(std::string udc);

}  // namespace qm27::vmouse
