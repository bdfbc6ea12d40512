/*
 * Test helpers around the virtual mouse. StartMouse writes a flash file built from the given pages
 * and starts a mouse on it. FlashOf and FlashEquals read pages back so they can be compared with a
 * DeviceImage, and StateOf turns the mouse's state into a DeviceState. FaultedLink shortens the
 * time-out of one counted write.
 */
#include "mouse_fixture.h"

#include <algorithm>
#include <fstream>

namespace qm27::test {

int FaultedLink::Write(const uint8_t* data, size_t length, size_t* written, int timeoutMs) {
  // writes_ is incremented before the compare, so counting starts at 1: with faulted_ = 3 the
  // third write is the one shortened, and with faulted_ = 0 no write ever matches. Nothing resets
  // the stored time-outs afterwards, so they stay short.
  if (++writes_ == faulted_) {
    SetTimeouts(kFaultTimeoutMs, kFaultTimeoutMs);
    timeoutMs = kFaultTimeoutMs;
  }
  return CQM27USBComm::Write(data, length, written, timeoutMs);
}

std::unique_ptr<vmouse::VirtualMouse> StartMouse(const std::filesystem::path& folder,
                                                 const std::filesystem::path& flashFile,
                                                 const std::map<uint8_t, FlashPage>& pages) {
  // Every page not listed stays 0xFF, the erased value; page * kFlashPageSize is where each given
  // page starts.
  std::vector<uint8_t> flash(vmouse::kFlashPages * kFlashPageSize, 0xFF);
  for (const auto& [page, bytes] : pages)
    std::copy(bytes.begin(), bytes.end(), flash.begin() + page * kFlashPageSize);
  std::error_code ec;
  // Removing the settings file beside the flash makes the mouse start with factory settings; the
  // error_code overload keeps a missing file from throwing.
  std::filesystem::remove(flashFile.string() + ".settings", ec);  // factory settings
  std::ofstream(flashFile, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(flash.data()), static_cast<std::streamsize>(flash.size()));
  vmouse::Options options;
  options.folder = folder.string();
  options.flashFile = flashFile.string();
  auto mouse = std::make_unique<vmouse::VirtualMouse>(options);
  if (!mouse->Start()) return nullptr;
  return mouse;
}

FlashPage FlashOf(const vmouse::VirtualMouse& mouse, uint8_t page) {
  const std::vector<uint8_t> bytes = mouse.FlashPage(page);
  FlashPage out;
  out.fill(0);
  // Copies at most one page, and a shorter read leaves the remaining bytes zero.
  std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
  return out;
}

bool FlashEquals(const vmouse::VirtualMouse& mouse, const DeviceImage& image) {
  for (uint8_t page : kImagePageNumbers) {
    const auto expected = image.Page(page);
    const FlashPage flash = FlashOf(mouse, page);
    // Only the image's own bytes are compared, from the start of the flash page, and the first
    // page that differs ends the check.
    if (!std::equal(expected.begin(), expected.end(), flash.begin())) return false;
  }
  return true;
}

DeviceState StateOf(const vmouse::VirtualMouse& mouse) {
  const vmouse::MouseState s = mouse.State();
  return DeviceState{static_cast<uint8_t>(s.activeProfile), s.dpiSteps, s.reportRates};
}

}  // namespace qm27::test
