// Linked into every test program: the process gets a runtime folder of its
// own (XDG_RUNTIME_DIR, mode 0700, as the desktop's session would give it)
// inside a temporary folder that goes when the process ends. Without one,
// Qt falls back to /tmp/runtime-<user> and leaves it behind, and programs
// under test would share sockets and locks with the user's session.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "qm27/fs/testsupport.h"

namespace qm27::testing {
namespace {

class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder() : owner_(::getpid()), runtime_(folder_.path() / "runtime") {
    std::error_code failed;
    std::filesystem::create_directory(runtime_, failed);
    if (failed || ::chmod(runtime_.c_str(), 0700) != 0) return;
    env_.emplace("XDG_RUNTIME_DIR", runtime_.c_str());
  }
  // A forked child that exits normally runs this too: only the process that
  // made the folder removes it.
  ~PrivateRuntimeFolder() {
    env_.reset();
    if (::getpid() != owner_) folder_.Keep();
  }
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

 private:
  pid_t owner_;
  TempFolder folder_;
  std::filesystem::path runtime_;
  std::optional<ScopedEnv> env_;
};

const PrivateRuntimeFolder kRuntimeFolder;

}  // namespace
}  // namespace qm27::testing
