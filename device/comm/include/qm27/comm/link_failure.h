// Why a step on the link to the mouse failed, as one typed reason that the
// programming sequences, the apply and the command-line tool pass up
// unchanged. The command methods keep their 1/0 results and the transport its
// result codes; this reason travels beside them.
#pragma once

#include <cstdint>
#include <string>

namespace qm27 {

enum class LinkFailure : uint8_t {
  kNone,             // no failure
  kNoDevice,         // no mouse was found, or nothing is at the given path
  kNoPermission,     // the system refused access to the device node
  kNotOpen,          // a command was given while no device was open
  kBusy,             // a command was given while another was in flight
  kRefusedArgument,  // the command's arguments were refused; nothing was sent
  kGone,             // the device went away during the command (unplugged)
  kTimedOut,         // the report could not be written, or no reply came, in time
  kBadReply,         // a reply came but did not confirm the command
  kDeviceError,      // the system failed the transfer for another reason
  kSearchFailed,     // the HID devices could not be listed
};

// One short line naming the reason, e.g. "the mouse did not answer in time".
const char* LinkFailureText(LinkFailure failure);

// What to do about kNoPermission: the udev rule "70-qm27t.rules" gives the
// user at the seat access to the mouse's node. Names the rule where udev
// reads it when it is installed (then a re-plug or a trigger applies it),
// otherwise the copy beside this program and how to install it.
std::string UdevRuleHint();

// The reason a transport result code stands for (kNone for 0).
LinkFailure LinkFailureOfResult(int result);

// The result of a sequence of commands: true when it succeeded, otherwise
// the reason of the command that ended it.
struct LinkResult {
  LinkFailure failure = LinkFailure::kNone;

  static LinkResult Ok() { return {}; }
  // Implicit, so callers test a result as they test a bool.
  operator bool() const { return failure == LinkFailure::kNone; }  // NOLINT(google-explicit-constructor)
};

}  // namespace qm27
