// The USB gadget port where it cannot be made (no configfs, no such
// controller): a clear reason, and a virtual mouse that refuses to start with
// it. The gadget itself is tested on a real kernel in device/vmtest.
#include "qm27/vmouse/usb_gadget.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm27::vmouse {
namespace {

constexpr const char* kNoController = "qm27t-no-such-controller";

PortIdentity Identity() {
  return PortIdentity{"qm27t-gadget-test", kVendorId, kProductId, kVersionNumber, ReportDescriptor()};
}

TEST(UsbGadgetPort, AMissingControllerGivesAReasonAndNoGadget) {
  std::string error;
  auto port = UsbGadgetPort::Create(
      kNoController, Identity(), [](const uint8_t*, size_t) {}, &error);
  EXPECT_EQ(port, nullptr);
  EXPECT_NE(
      error.find(std::filesystem::exists(kGadgetConfigRoot) ? "USB device controller" : kGadgetConfigRoot),
      std::string::npos)
      << error;
  EXPECT_FALSE(std::filesystem::exists(std::string(kGadgetConfigRoot) + "/qm27t-gadget-test"));
}

TEST(UsbGadgetPort, AMouseWhosePortCannotBeMadeDoesNotStart) {
  Options options;
  options.name = "qm27t-gadget-test";
  options.port = UsbGadgetPortFactory(kNoController);
  VirtualMouse mouse(options);
  std::string error;
  EXPECT_FALSE(mouse.Start(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(mouse.IsPlugged());
  EXPECT_TRUE(mouse.SocketPath().empty());
  mouse.Press(1);  // harmless without a port
  mouse.Unplug();
}

}  // namespace
}  // namespace qm27::vmouse
