// qm27tctl: configure QM27T mice from scripts and the terminal.
#include "command.h"

#include <clocale>
#include <cstdio>

using namespace qm27::cli;

// Prints the sorted synopses, then each exit code right-aligned with %3d after two spaces, which
// is the layout the help test matches with its regex.
static void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: qm27tctl COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& command : Commands()) std::fprintf(out, "  %s\n", command.synopsis.c_str());
  std::fprintf(out, "\nexit codes (the same in every command):\n");
  for (const auto& exit : ExitCodes()) std::fprintf(out, "  %3d  %s\n", exit.code, exit.meaning);
}

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return kExitOk;
  }
  // A command gets only the words after its name and parses or refuses its own options.
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& command : Commands())
    if (command.name == name) return command.run(args);
  // An unknown name is a usage error, and the usage goes to stderr so stdout stays empty.
  std::fprintf(stderr, "qm27tctl: unknown command \"%s\"\n", name.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}
