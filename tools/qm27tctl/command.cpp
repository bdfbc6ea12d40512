/*
 * Keeps the table of subcommands, which each command file fills through a static
 * CommandRegistration, and hands it out sorted by name. It also supplies the helpers that commands
 * share: taking options and flags out of their argument words, printing one "qm27tctl: ..." line
 * to stderr together with an exit code, mapping a LinkFailure to its exit code, and opening a
 * mouse. Registrations run during static initialisation, before main() calls Commands(). OpenMouse
 * chains FindMouse (only when no path is given), OpenWithReader and an interface check, and stops
 * at the first failure with its printed reason.
 */
#include "command.h"

#include <algorithm>
#include <cstdio>

namespace qm27::cli {
namespace {

// A function-local static, so the vector is constructed on first use even when another file's
// static CommandRegistration runs before this file's statics exist.
std::vector<Command>& Table() {
  static std::vector<Command> table;
  return table;
}

}  // namespace

CommandRegistration::CommandRegistration(Command command) { Table().push_back(std::move(command)); }

// Sorts in place on every call, so "help" lists the synopses alphabetically. When two commands
// share a name, main runs whichever one sorts first.
const std::vector<Command>& Commands() {
  auto& table = Table();
  std::sort(table.begin(), table.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  return table;
}

// Only a name followed by a word counts, because the loop stops one short of the end: a trailing
// "--device" with no value stays in args and the call returns false. Example: {"--device", "x",
// "--json"} with "--device" sets value to "x" and leaves {"--json"}. Only the first match is
// taken.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return true;
    }
  }
  return false;
}

// Removes the first occurrence only; a repeated flag leaves its later copies in args.
bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "qm27tctl: %s\n", message.c_str());
  return code;
}

const std::vector<ExitCode>& ExitCodes() {
  static const std::vector<ExitCode> codes = {
      {kExitOk, "success"},
      {kExitFailure, "a check found problems (skin-check)"},
      {kExitNoMouse, "no QM27T mouse found, or none at the given path"},
      {kExitNoPermission, "permission denied on a HID device node (install the udev rule)"},
      {kExitMouseGone, "the mouse went away (unplugged) during the command"},
      {kExitNoReply, "the mouse did not answer in time"},
      {kExitBadReply, "the mouse's reply did not confirm the command"},
      {kExitNoSpace, "a profile's sequences do not fit its page; nothing was programmed"},
      {kExitCannotSave, "a file could not be written (output, slot files, backup)"},
      {kExitNoBackup, "restore-backup: there is no backup of this mouse"},
      {kExitNoConfigFolder, "the configuration folder cannot be made"},
      {kExitBadFile, "an input file cannot be read or is malformed"},
      {kExitLinkNotOpen, "a command was sent on a link that is not open"},
      {kExitLinkBusy, "another command to the mouse was in progress"},
      {kExitLinkRefused, "the link refused a command's arguments; nothing was sent"},
      {kExitDeviceError, "the system failed an operation on the device"},
      {kExitSearchFailed, "the HID devices could not be listed"},
      {kExitUsage, "the command line was refused (unknown command, option or value)"},
  };
  return codes;
}

// Every enumerator has a case. The return after the switch covers a value outside them, which is
// reported as a device error.
int ExitCodeOf(LinkFailure failure) {
  switch (failure) {
    case LinkFailure::kNone: return kExitOk;
    case LinkFailure::kNoDevice: return kExitNoMouse;
    case LinkFailure::kNoPermission: return kExitNoPermission;
    case LinkFailure::kNotOpen: return kExitLinkNotOpen;
    case LinkFailure::kBusy: return kExitLinkBusy;
    case LinkFailure::kRefusedArgument: return kExitLinkRefused;
    case LinkFailure::kGone: return kExitMouseGone;
    case LinkFailure::kTimedOut: return kExitNoReply;
    case LinkFailure::kBadReply: return kExitBadReply;
    case LinkFailure::kDeviceError: return kExitDeviceError;
    case LinkFailure::kSearchFailed: return kExitSearchFailed;
  }
  return kExitDeviceError;
}

// With an empty what, the message is the reason alone, as after a failed search. A permission
// failure adds the udev rule hint on the same line, so the output stays one line.
int FailLink(const std::string& what, LinkFailure failure) {
  std::string message = (what.empty() ? "" : what + ": ") + LinkFailureText(failure);
  if (failure == LinkFailure::kNoPermission) message += "; " + UdevRuleHint();
  return Fail(ExitCodeOf(failure), message);
}

// path is both input and output: when it is empty, FindMouse fills it with the first mouse found,
// so the caller can name that device in later messages.
int OpenMouse(CQM27USBComm& link, std::string& path) {
  if (path.empty() && !link.FindMouse(path)) return FailLink({}, link.GetLastFailure());
  if (int result = link.OpenWithReader(path); result != hid::kOk)
    return FailLink(path, LinkFailureOfResult(result));
  // The open succeeds on any HID node, so the capabilities are checked afterwards. A keyboard at
  // the given path ends here with kExitNoMouse.
  if (!IsMouseInterface(link.GetDeviceCaps()))
    return Fail(kExitNoMouse, path + " is no QM27T mouse interface");
  return kExitOk;
}

}  // namespace qm27::cli
