/*
 * Starts a virtual mouse in a temp device folder and opens a watched command link to it.
 * Device-change messages posted to the recording target reach the link's OnDeviceChange on the
 * dispatch thread. The members are built in order dir_, mouse_, target_, link_, so the folder and
 * the mouse exist before FindMouse looks for them.
 */
#include "qm27/testsupport/mouse_link.h"

#include <stdexcept>

namespace qm27::testsupport {

std::unique_ptr<vmouse::VirtualMouse> StartVirtualMouse(const TempDeviceDir& dir, vmouse::Options options) {
  options.folder = dir.Devices();
  // Unless the caller names a flash file, it is named after options.name inside the temp root.
  if (options.flashFile.empty()) options.flashFile = dir.File(options.name + ".flash");
  auto mouse = std::make_unique<vmouse::VirtualMouse>(options);
  std::string error;
  if (!mouse->Start(&error)) throw std::runtime_error("virtual mouse: " + error);
  return mouse;
}

MouseLink::MouseLink(Settings settings)
    : mouse_(StartVirtualMouse(dir_, settings.mouse)),
      link_(std::make_unique<CQM27USBComm>(settings.writeTimeoutMs, settings.replyTimeoutMs)) {
  // The handler is set before OpenWatched, so no device change arrives unhandled; any other
  // message answers 0.
  target_.SetHandler([this](uint32_t message, WParam w, LParam l) -> MessageResult {
    return message == kWmDeviceChange ? link_->OnDeviceChange(w, l) : 0;
  });
  std::string path;
  if (!link_->FindMouse(path)) throw std::runtime_error("virtual mouse not found");
  if (int result = link_->OpenWatched(path, &target_); result != 0)
    throw std::runtime_error("cannot open the virtual mouse: " + ResultText(result));
}

MouseLink::~MouseLink() {
  // No device change may run on the dispatch thread while the link closes.
  target_.Stop();
  // The link is closed after the target stops and before the mouse goes, so it never outlives its
  // peer.
  link_->Close();
  link_.reset();
  mouse_.reset();
}

bool MouseLink::WaitConnected(std::chrono::milliseconds timeout) {
  return WaitUntil([this] { return link_->IsOpen() && link_->IsReaderRunning(); }, timeout);
}

bool MouseLink::WaitDisconnected(std::chrono::milliseconds timeout) {
  return WaitUntil([this] { return !link_->IsOpen(); }, timeout);
}

}  // namespace qm27::testsupport
