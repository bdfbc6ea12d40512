// The virtual mouse set up for the image tests: flash pages given up front,
// and comparisons of what it holds with an image and a state.
#pragma once

#include <filesystem>
#include <map>
#include <memory>

#include "qm27/image/device_image.h"
#include "qm27/vmouse/virtual_mouse.h"

namespace qm27::test {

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
