// The udev rule's helper against report descriptors laid out as sysfs does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qm27/fs/testsupport.h"
#include "qm27/hid/test_descriptors.h"

// The spawned helper gets the test's own environment.
extern char** environ;

namespace qm27 {
namespace {

namespace fs = std::filesystem;
namespace hidtest = hid::testing;

// The path is in the form udev passes as %p; the helper appends it to the --sysfs folder.
constexpr const char* kDevpath =
    "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.1/0003:1209:B327.0004/hidraw/hidraw3";

// When the variable is unset the result is empty, so the helper is looked up as
// "/qm27t-udev-match".
std::string RuntimeDir() {
  const char* dir = std::getenv("QM27T_RUNTIME_DIR");
  return dir ? dir : "";
}

class UdevMatchTest : public ::testing::Test {
 protected:
  void Describe(const std::vector<uint8_t>& descriptor) {
    // The leading "." makes the absolute devpath relative, so the / operator nests it under the
    // temporary folder instead of replacing the folder. This yields the same file the helper
    // reads: sysfs + devpath + "/device/report_descriptor".
    const fs::path device = folder_.path() / ("." + std::string(kDevpath)) / "device";
    fs::create_directories(device);
    testing::WriteRaw(device / "report_descriptor", descriptor);
  }
  // Stderr goes to /dev/null. The result is the helper's exit code, or -1 when it could not be
  // spawned or did not exit normally.
  int Run(const std::string& devpath) {
    const std::string program = RuntimeDir() + "/qm27t-udev-match";
    const std::string sysfs = folder_.path().string();
    const char* argv[] = {program.c_str(), devpath.c_str(), "--sysfs", sysfs.c_str(), nullptr};
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing::TempFolder folder_;
};

TEST_F(UdevMatchTest, TellsQm27tNodesFromOthers) {
  hidtest::MouseDescriptorVariant otherUsage;
  // Only the usage changes and the page stays the vendor page, so a match is still expected,
  // because the helper looks at the usage page alone.
  otherUsage.usage = 0x02;
  hidtest::MouseDescriptorVariant otherPage;
  otherPage.usagePage = 0xFFB4;
  const struct {
    const char* name;
    std::vector<uint8_t> descriptor;
    int exitCode;
  } cases[] = {
      {"the mouse's vendor collection", hidtest::MouseVendorDescriptor(), 0},
      {"the vendor page with another usage", hidtest::MouseVendorDescriptor(otherUsage), 0},
      {"a composite interface with the vendor collection", hidtest::kComposite, 0},
      {"a boot mouse", hidtest::kBootMouse, 1},
      {"a keyboard", hidtest::kKeyboardWithReportId, 1},
      {"another vendor page", hidtest::MouseVendorDescriptor(otherPage), 1},
      {"a descriptor cut short", {0x06, 0xB3}, 2},
      {"an empty descriptor", {}, 2},
  };
  // All cases write the same file, so each case overwrites the previous descriptor.
  for (const auto& c : cases) {
    Describe(c.descriptor);
    EXPECT_EQ(Run(kDevpath), c.exitCode) << c.name;
  }
}

TEST_F(UdevMatchTest, ANodeWithoutDescriptorOrAWrongCallIsLeftAlone) {
  // No descriptor exists under this path, so reading fails; "--bogus" begins with '-' and goes to
  // the usage message. Both cases give 2.
  EXPECT_EQ(Run("/devices/virtual/misc/hidraw9"), 2);
  EXPECT_EQ(Run("--bogus"), 2);
}

// The installed rule must skip non-hidraw nodes and call this build's helper by absolute path,
// tagging matches for seat access.
TEST(UdevRule, RunsTheHelperOfThisBuildForHidrawNodes) {
  std::ifstream in(RuntimeDir() + "/udev/70-qm27t.rules");
  const std::string rule{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(rule.find("SUBSYSTEM!=\"hidraw\", GOTO=\"qm27t_end\""), std::string::npos);
  EXPECT_NE(rule.find("PROGRAM=\"" + RuntimeDir() + "/qm27t-udev-match %p\", TAG+=\"uaccess\""),
            std::string::npos)
      << rule;
}

}  // namespace
}  // namespace qm27
