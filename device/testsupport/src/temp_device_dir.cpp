#include "qm27/testsupport/temp_device_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qm27::testsupport {
namespace {

std::optional<std::string> Take(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

TempDeviceDir::TempDeviceDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qm27t-test.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temp folder");
  root_ = pattern;
  devices_ = root_ + "/devices";
  std::filesystem::create_directories(devices_);
  std::filesystem::create_directories(root_ + "/data");
  previousDevices_ = Take("QM27T_VIRTUAL_HID_DIR");
  previousData_ = Take("QM27T_DATA_HOME");
  setenv("QM27T_VIRTUAL_HID_DIR", devices_.c_str(), 1);
  setenv("QM27T_DATA_HOME", (root_ + "/data").c_str(), 1);
}

TempDeviceDir::~TempDeviceDir() {
  Restore("QM27T_VIRTUAL_HID_DIR", previousDevices_);
  Restore("QM27T_DATA_HOME", previousData_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace qm27::testsupport
