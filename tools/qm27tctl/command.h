// The command table of qm27tctl. Each cmd_*.cpp file registers its commands
// with a static CommandRegistration; main() looks the first word up here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qm27/comm/link_failure.h"
#include "qm27/comm/qm27_usb_comm.h"

namespace qm27::cli {

// Exit codes: one per cause of failure, the same in every command; "help"
// lists them from ExitCodes().
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;          // a check found problems (skin-check)
inline constexpr int kExitNoMouse = 2;          // no mouse found, or none at the given path
inline constexpr int kExitNoPermission = 3;     // permission denied on a HID device node
inline constexpr int kExitMouseGone = 4;        // the mouse went away (unplugged) during the command
inline constexpr int kExitNoReply = 5;          // the mouse did not answer in time (a lost reply)
inline constexpr int kExitBadReply = 6;         // the mouse's reply did not confirm the command
inline constexpr int kExitNoSpace = 7;          // a profile's sequences do not fit its page
inline constexpr int kExitCannotSave = 8;       // a file could not be written
inline constexpr int kExitNoBackup = 9;         // restore-backup: no backup of this mouse
inline constexpr int kExitNoConfigFolder = 10;  // the configuration folder cannot be made or read
inline constexpr int kExitBadFile = 11;         // an input file cannot be read or is malformed
inline constexpr int kExitLinkNotOpen = 12;     // a command was sent on a link that is not open
inline constexpr int kExitLinkBusy = 13;        // another command to the mouse was in progress
inline constexpr int kExitLinkRefused = 14;     // the link refused a command's arguments
inline constexpr int kExitDeviceError = 15;     // the system failed an operation on the device
inline constexpr int kExitSearchFailed = 16;    // the HID devices could not be listed
inline constexpr int kExitUsage = 64;           // the command line was refused

struct ExitCode {
  int code;
  const char* meaning;
};
// Every exit code with its meaning, in ascending order.
const std::vector<ExitCode>& ExitCodes();
// The exit code of a link failure.
int ExitCodeOf(LinkFailure failure);

using CommandMain = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  std::string name;      // first word, e.g. "list" or "profile"
  std::string synopsis;  // one usage line, shown by "help"
  CommandMain run;       // gets the words after the name
};

struct CommandRegistration {
  explicit CommandRegistration(Command command);
};

const std::vector<Command>& Commands();

// Small helpers for the commands' own option parsing.
// Removes "--name VALUE" from args; returns true and the value when present.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value);
// Removes "--name" from args; returns true when it was present.
bool TakeFlag(std::vector<std::string>& args, const std::string& name);
// Prints "qm27tctl: message" to stderr and returns code.
int Fail(int code, const std::string& message);
// Prints "qm27tctl: what: <the reason>" (only the reason when what is empty;
// with how to fix it where there is a fix) and returns the reason's exit code.
int FailLink(const std::string& what, LinkFailure failure);
// Opens the mouse at path (the first one found when path is empty) with its
// reader thread; kExitOk, or the printed reason's exit code.
int OpenMouse(CQM27USBComm& link, std::string& path);

}  // namespace qm27::cli
