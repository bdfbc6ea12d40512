// Helpers of the HID platform tests: a private virtual-device folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace qm27::hid::testing {

// Creates a temporary folder and points QM27T_VIRTUAL_HID_DIR at it.
class VirtualFolder {
 public:
  VirtualFolder() {
    char pattern[] = "/tmp/qm27t-vhid-XXXXXX";
    path_ = mkdtemp(pattern);
    setenv("QM27T_VIRTUAL_HID_DIR", path_.c_str(), 1);
  }
  ~VirtualFolder() {
    unsetenv("QM27T_VIRTUAL_HID_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string Socket(const std::string& name) const { return path_ + "/" + name + ".vhid"; }

 private:
  std::string path_;
};

}  // namespace qm27::hid::testing
