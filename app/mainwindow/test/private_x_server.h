// A private X server (Xvfb) for tests on a free display, listening on an
// abstract socket only; its lock file goes when it stops. And child
// programs run against it (a window manager).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qm27::test {

inline constexpr char kXvfbPath[] = "/usr/bin/Xvfb";

class PrivateXServer {
 public:
  explicit PrivateXServer(const std::string& screen = "64x64x24");
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Display() const { return display_; }
  // True when the server runs and takes connections.
  bool WaitReady() const;
  // Waits up to 5 s for a window manager to announce itself on the root
  // window (_NET_SUPPORTING_WM_CHECK).
  bool WaitForWindowManager() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A program started in the background with its output discarded; stopped
// (SIGTERM, then waited for) when the object goes.
class ChildProgram {
 public:
  explicit ChildProgram(const std::vector<std::string>& argv);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace qm27::test
