/*
 * Turns the HID layer's integer result codes into LinkFailure values and each LinkFailure into a
 * one-line message. It also builds advice for a permission problem by looking for the udev rule
 * file. The filesystem checks report errors through an error_code instead of throwing.
 */
#include "qm27/comm/link_failure.h"

#include <filesystem>

#include "qm27/comm/hid_comm.h"

namespace qm27 {

using namespace qm27::hid;

const char* LinkFailureText(LinkFailure failure) {
  switch (failure) {
    case LinkFailure::kNone: return "success";
    case LinkFailure::kNoDevice: return "no QM27T mouse found";
    case LinkFailure::kNoPermission: return "permission denied on a HID device node";
    case LinkFailure::kNotOpen: return "the link to the mouse is not open";
    case LinkFailure::kBusy: return "another command to the mouse is in progress";
    case LinkFailure::kRefusedArgument: return "the command's arguments were refused; nothing was sent";
    case LinkFailure::kGone: return "the mouse went away (unplugged) during the command";
    case LinkFailure::kTimedOut: return "the mouse did not answer in time";
    case LinkFailure::kBadReply: return "the mouse's reply did not confirm the command";
    case LinkFailure::kDeviceError: return "the system failed an operation on the device";
    case LinkFailure::kSearchFailed: return "the HID devices could not be listed";
  }
  // Reached only for a value outside the listed enumerators, such as an integer cast into
  // LinkFailure.
  return "unknown failure";
}

LinkFailure LinkFailureOfResult(int result) {
  switch (result) {
    case kOk: return LinkFailure::kNone;
    case kErrFileNotFound:
    case kErrNotEnoughMemory: return LinkFailure::kNoDevice;  // nothing there, or no HID interface
    case kErrAccessDenied: return LinkFailure::kNoPermission;
    case kErrInvalidHandle: return LinkFailure::kNotOpen;
    case kErrDeviceNotConnected: return LinkFailure::kGone;
    case kErrTimeout: return LinkFailure::kTimedOut;
    case kErrInvalidParameter:
    case kErrInsufficientBuffer: return LinkFailure::kRefusedArgument;
    case kResultSearchFailed: return LinkFailure::kSearchFailed;
    // Any code not listed here, including system errors, counts as a device error rather than as a
    // missing device.
    default: return LinkFailure::kDeviceError;
  }
}

std::string UdevRuleHint() {
  namespace fs = std::filesystem;
  constexpr const char* kRule = "70-qm27t.rules";
  std::error_code error;
  // The folders are tried in this order and the first one holding the rule wins, so a rule in /etc
  // is reported even when a packaged copy also exists.
  for (const char* folder : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
    if (fs::exists(fs::path(folder) / kRule, error))
      return std::string("the udev rule ") + folder + "/" + kRule +
             " gives the user at the seat access: re-plug the mouse, or run "
             "'sudo udevadm trigger --subsystem-match=hidraw'";
  }
  // Looks for a copy shipped beside the running executable: for /opt/app/bin/tool the candidate is
  // /opt/app/bin/udev/70-qm27t.rules. If the link cannot be read or that file is absent, the
  // command names the bare file instead.
  const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / "udev" / kRule;
  const std::string copy = !error && fs::exists(beside, error) ? beside.string() : std::string(kRule);
  return "install the udev rule: sudo cp " + copy +
         " /etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm trigger";
}

}  // namespace qm27
