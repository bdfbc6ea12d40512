// Runs the built qm27tctl as a user would, inside a test's own folder, and
// collects its exit code and its two output streams.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qm27/fs/testsupport.h"

namespace qm27::cli::test {

struct ToolRun {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// $QM27T_RUNTIME_DIR/qm27tctl, where the build puts it; ./qm27tctl without
// the variable.
inline std::string ToolPath() {
  const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
  return std::string(runtime ? runtime : ".") + "/qm27tctl";
}

// Runs "qm27tctl ARGUMENTS" (a shell command line) with folder as the working
// folder; its output streams go to files in folder. prefix goes before the
// program, e.g. a command that runs it with fewer privileges.
inline ToolRun RunTool(const std::filesystem::path& folder, const std::string& arguments,
                       const std::string& prefix = {}) {
  const std::filesystem::path out = folder / "tool.stdout", err = folder / "tool.stderr";
  const std::string command = "cd '" + folder.string() + "' && " + prefix + " '" + ToolPath() + "' " +
                              arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto o = testing::ReadAll(out), e = testing::ReadAll(err);
  run.out.assign(o.begin(), o.end());
  run.err.assign(e.begin(), e.end());
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return run;
}

// Words to put before the program that take away root's power to pass file
// permissions, so that a file the user may not use refuses root too; empty
// for other users, whom the permissions refuse anyway.
inline std::string WithoutPermissionOverride() {
  if (::geteuid() != 0) return {};
  return "setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-all";
}

// False when root cannot give up that power here (no setpriv).
inline bool CanDropPermissionOverride() {
  return ::geteuid() != 0 ||
         std::system((WithoutPermissionOverride() + " true >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace qm27::cli::test
