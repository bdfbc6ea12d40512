#include "qm27/comm/link_failure.h"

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
    default: return LinkFailure::kDeviceError;
  }
}

}  // namespace qm27
