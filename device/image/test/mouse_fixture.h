// The virtual mouse set up for the image tests: flash pages given up front,
// and comparisons of what it holds with an image and a state.
#pragma once

#include <filesystem>
#include <map>
#include <memory>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/image/device_image.h"
#include "qm27/vmouse/virtual_mouse.h"

namespace qm27::test {

// A short time-out for the one command a test makes fail, so a lost reply
// costs little; every other command keeps the product's own, so a loaded
// machine cannot fail a healthy one.
inline constexpr int kFaultTimeoutMs = 100;

// A link with the product's time-outs that switches to kFaultTimeoutMs from
// its faulted-th report on (counted from 1; 0 = never): the report the mouse
// is told to leave unanswered, or to be unplugged at.
class FaultedLink : public CQM27USBComm {
 public:
  explicit FaultedLink(uint64_t faulted) : faulted_(faulted) {}
  int Write(const uint8_t* data, size_t length, size_t* written, int timeoutMs) override;

 private:
  const uint64_t faulted_;
  uint64_t writes_ = 0;
};

// Starts a virtual mouse in `folder` whose flash file (in `flashFile`) holds
// `pages` (page number to content; the others erased), with factory settings.
std::unique_ptr<vmouse::VirtualMouse> StartMouse(const std::filesystem::path& folder,
                                                 const std::filesystem::path& flashFile,
                                                 const std::map<uint8_t, FlashPage>& pages);

FlashPage FlashOf(const vmouse::VirtualMouse& mouse, uint8_t page);
// Pages 0-3 and 5 of the mouse hold the image.
bool FlashEquals(const vmouse::VirtualMouse& mouse, const DeviceImage& image);
DeviceState StateOf(const vmouse::VirtualMouse& mouse);

}  // namespace qm27::test
