/*
 * Creates the devices and data folders that the environment variables already name; an empty root
 * means the temp folder could not be made.
 */
#include "qm27/testsupport/temp_device_dir.h"

#include <filesystem>
#include <stdexcept>

namespace qm27::testsupport {

TempDeviceDir::TempDeviceDir() {
  if (root_.empty()) throw std::runtime_error("cannot create a temp folder");
  std::filesystem::create_directories(devices_);
  std::filesystem::create_directories(root_ + "/data");
}

TempDeviceDir::~TempDeviceDir() = default;

}  // namespace qm27::testsupport
