// hidraw paths that run without hardware: enumeration on a machine with or
// without hidraw nodes, missing nodes, interface path syntax.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qm27/hid/hid_platform.h"
#include "qm27/hid/test_descriptors.h"

namespace qm27::hid {
namespace {

TEST(Hidraw, EnumerationSucceedsWhateverIsPlugged) {
  std::vector<std::string> paths;
  EXPECT_EQ(EnumerateInterfaces(paths), 0);
  for (const auto& p : paths) {
    if (p.rfind("/dev/", 0) != 0) continue;
    // Every node that is listed gives its descriptor (sysfs needs no permission).
    HidAttributes attributes;
    std::vector<uint8_t> descriptor;
    EXPECT_EQ(ReadReportDescriptor(p, attributes, descriptor), kOk) << p;
  }
}

TEST(Hidraw, MissingNodeIsNotFound) {
  std::unique_ptr<HidDevice> device;
  EXPECT_EQ(HidDevice::Open("/dev/hidraw-none", kAccessRead | kAccessWrite, device), kErrFileNotFound);
  HidDeviceCaps caps;
  caps.caps.usage = 7;
  EXPECT_FALSE(ProbeCaps("/dev/hidraw-none", caps));
  EXPECT_EQ(caps.caps.usage, 0);  // zeroed even on failure
}

TEST(Hidraw, DeviceOfAnotherKindCannotBeOpened) {
  std::unique_ptr<HidDevice> device;
  EXPECT_EQ(HidDevice::Open("/dev/null", kAccessRead, device), kErrNotEnoughMemory);
  EXPECT_EQ(HidDevice::Open("/etc/hostname", kAccessRead, device), kErrNotEnoughMemory);
}

TEST(InterfacePath, CollectionSuffix) {
  EXPECT_EQ(CollectionIndexOfPath("/dev/hidraw3"), 0u);
  EXPECT_EQ(CollectionIndexOfPath("/dev/hidraw3#col01"), 0u);
  EXPECT_EQ(CollectionIndexOfPath("/dev/hidraw3#col12"), 11u);
  EXPECT_EQ(CollectionIndexOfPath("/tmp/x#col00"), 0u);  // not a collection suffix
  EXPECT_EQ(CollectionIndexOfPath("/tmp/x#colAB"), 0u);
}

}  // namespace
}  // namespace qm27::hid
