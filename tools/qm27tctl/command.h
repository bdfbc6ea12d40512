// The command table of qm27tctl. Each cmd_*.cpp file registers its commands
// with a static CommandRegistration; main() looks the first word up here.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qm27::cli {

// Exit codes shared by all commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command ran and failed
inline constexpr int kExitUsage = 64;   // bad command line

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

}  // namespace qm27::cli
