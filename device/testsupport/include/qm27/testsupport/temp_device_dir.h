// A temporary virtual-device folder for a test: sets QM27T_VIRTUAL_HID_DIR
// (and QM27T_DATA_HOME) to fresh folders under the system's temp folder,
// restores the previous values and removes the folders when it goes.
#pragma once

#include <string>

#include "qm27/fs/testsupport.h"

namespace qm27::testsupport {

class TempDeviceDir {
 public:
  TempDeviceDir();
  ~TempDeviceDir();
  TempDeviceDir(const TempDeviceDir&) = delete;
  TempDeviceDir& operator=(const TempDeviceDir&) = delete;

  // The root temp folder, the virtual-device folder inside it, and a file
  // path inside the root for a test's own files.
  const std::string& Root() const { return root_; }
  const std::string& Devices() const { return devices_; }
  std::string File(const std::string& name) const { return root_ + "/" + name; }

 private:
  qm27::testing::TempFolder folder_;
  std::string root_ = folder_.path().string();
  std::string devices_ = root_ + "/devices";
  qm27::testing::ScopedEnv devicesVariable_{"QM27T_VIRTUAL_HID_DIR", devices_.c_str()};
  qm27::testing::ScopedEnv dataVariable_{"QM27T_DATA_HOME", (root_ + "/data").c_str()};
};

}  // namespace qm27::testsupport
