// Reading the mouse's flash pages and state into the image, and programming
// the pages that differ. Every function stops at the first failing command and
// sends nothing after it, not even the return to normal mode: a link that
// just failed is not trusted with one more command. A failed run therefore
// leaves the mouse in test mode once it got that far, until the next read or
// programming run that succeeds (each ends in normal mode). Each returns true
// on success, or the reason of the command that failed.
#pragma once

#include <functional>

#include "qm27/comm/link_failure.h"
#include "qm27/image/device_image.h"

namespace qm27 {

class CQM27USBComm;

// Pages done so far in one read or programming run.
struct ProgrammingProgress {
  int pagesRead = 0;
  int pagesErased = 0;
  int pagesWritten = 0;
  bool operator==(const ProgrammingProgress&) const = default;
};
using ProgressFn = std::function<void(const ProgrammingProgress&)>;

// Test mode, pages 0-3 and 5 into the image, normal mode. On success the
// kept bytes of the settings page are known to come from this mouse.
LinkResult ReadImage(CQM27USBComm& link, DeviceImage& image, const ProgressFn& progress = {});

// Active profile, DPI steps and report rates.
LinkResult ReadState(CQM27USBComm& link, DeviceState& state);

// Test mode; each page is read back and erased and rewritten only when it
// differs from the image; normal mode. When the image's kept bytes did not
// come from this mouse, those of the page-5 read-back are adopted first, so
// they are never replaced by placeholders.
LinkResult WriteImage(CQM27USBComm& link, DeviceImage& image, const ProgressFn& progress = {});

// DPI steps, report rates, active profile.
LinkResult WriteState(CQM27USBComm& link, const DeviceState& state);

}  // namespace qm27
