// A virtual QM27T started in-process in a temporary device folder, and a
// command link connected to it the way the main window connects: found by
// FindMouse, opened watched on a recording target whose dispatch thread runs
// OnDeviceChange, so unplug and plug are followed without the test's help.
#pragma once

#include <memory>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/testsupport/recording_target.h"
#include "qm27/testsupport/temp_device_dir.h"
#include "qm27/vmouse/virtual_mouse.h"

namespace qm27::testsupport {

// Starts a virtual mouse in dir (flash kept in a file of the temp folder
// unless options name one); throws std::runtime_error when it cannot start.
std::unique_ptr<vmouse::VirtualMouse> StartVirtualMouse(const TempDeviceDir& dir,
                                                        vmouse::Options options = {});

class MouseLink {
 public:
  struct Settings {
    vmouse::Options mouse;  // folder filled in
    int writeTimeoutMs = kDefaultCommandTimeoutMs;
    int replyTimeoutMs = kDefaultCommandTimeoutMs;
  };

  MouseLink() : MouseLink(Settings{}) {}
  explicit MouseLink(Settings settings);
  ~MouseLink();  // stops the target, closes the link, then stops the mouse

  CQM27USBComm& Link() { return *link_; }
  vmouse::VirtualMouse& Mouse() { return *mouse_; }
  RecordingTarget& Target() { return target_; }
  const TempDeviceDir& Dir() const { return dir_; }

  // Waits until the link is open with its reader running (after a plug).
  bool WaitConnected(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool WaitDisconnected(std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  TempDeviceDir dir_;
  std::unique_ptr<vmouse::VirtualMouse> mouse_;
  RecordingTarget target_;
  std::unique_ptr<CQM27USBComm> link_;
};

}  // namespace qm27::testsupport
