// Helpers of the HID platform tests: a private virtual-device folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "qm27/fs/testsupport.h"

namespace qm27::hid::testing {

// Creates a temporary folder and points QM27T_VIRTUAL_HID_DIR at it.
class VirtualFolder {
 public:
  VirtualFolder() { setenv("QM27T_VIRTUAL_HID_DIR", path_.c_str(), 1); }
  ~VirtualFolder() { unsetenv("QM27T_VIRTUAL_HID_DIR"); }
  const std::string& Path() const { return path_; }
  std::string Socket(const std::string& name) const { return path_ + "/" + name + ".vhid"; }

 private:
  qm27::testing::TempFolder folder_;
  std::string path_ = folder_.path().string();
};

}  // namespace qm27::hid::testing
