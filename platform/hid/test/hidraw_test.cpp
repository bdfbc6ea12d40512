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

// The udev rule grants access when the node's descriptor holds the mouse's
// vendor collection; its test runs here on descriptors in a fake sysfs folder.
TEST(UdevRule, MatchesDescriptorsWithTheVendorCollection) {
  const char* sourceDir = std::getenv("QM27T_TEST_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr) << "QM27T_TEST_SOURCE_DIR is set by ctest";
  std::ifstream in(std::string(sourceDir) + "/../../data/udev/70-qm27t.rules");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string rules = text.str();
  const size_t start = rules.find("PROGRAM=\"/bin/sh -c '");
  ASSERT_NE(start, std::string::npos);
  const size_t begin = rules.find('\'', start) + 1;
  std::string script = rules.substr(begin, rules.find('\'', begin) - begin);
  ASSERT_NE(rules.find("TAG+=\"uaccess\"", start), std::string::npos);

  char pattern[] = "/tmp/qm27t-rule-XXXXXX";
  const std::string sys = mkdtemp(pattern);
  std::filesystem::create_directories(sys + "/device");
  const size_t at = script.find("/sys%p");
  ASSERT_NE(at, std::string::npos);
  script.replace(at, 6, sys);
  auto matches = [&](const std::vector<uint8_t>& descriptor) {
    std::ofstream(sys + "/device/report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<long>(descriptor.size()));
    const std::string command = "/bin/sh -c '" + script + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  EXPECT_TRUE(matches(testing::kVendor8Byte));
  EXPECT_TRUE(matches(testing::kComposite));
  EXPECT_FALSE(matches(testing::kBootMouse));
  EXPECT_FALSE(matches(testing::kKeyboardWithReportId));
  std::filesystem::remove_all(sys);
}

}  // namespace
}  // namespace qm27::hid
