// A temporary virtual-device folder for a test: sets QM27T_VIRTUAL_HID_DIR
// (and QM27T_DATA_HOME) to fresh folders under the system's temp folder,
// restores the previous values and removes the folders when it goes.
#pragma once

#include <optional>
#include <string>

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
  std::string root_;
  std::string devices_;
  std::optional<std::string> previousDevices_;
  std::optional<std::string> previousData_;
};

}  // namespace qm27::testsupport
