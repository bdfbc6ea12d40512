// Linked into every test program: the process gets a runtime folder of its
// own (XDG_RUNTIME_DIR, mode 0700, as the desktop's session would give it),
// and configuration, cache and data folders of its own, inside a temporary
// folder that goes when the process ends. Without them Qt falls back to
// /tmp/runtime-<user> and leaves it behind, file dialogs write
// ~/.config/QtProject.conf, font caches land in ~/.cache, and programs under
// test would share sockets, locks and files with the user's session.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "qm27/fs/testsupport.h"

namespace qm27::testing {
namespace {

constexpr std::pair<const char*, const char*> kHomeFolders[] = {
    {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_DATA_HOME", "data"}};

class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder() : owner_(::getpid()), runtime_(folder_.path() / "runtime") {
    std::error_code failed;
    std::filesystem::create_directory(runtime_, failed);
    if (failed || ::chmod(runtime_.c_str(), 0700) != 0) return;
    env_.emplace("XDG_RUNTIME_DIR", runtime_.c_str());
    for (const auto& [variable, name] : kHomeFolders) {
      const std::filesystem::path folder = folder_.path() / name;
      std::filesystem::create_directory(folder, failed);
      if (!failed) homes_.emplace_back(std::make_unique<ScopedEnv>(variable, folder.c_str()));
    }
  }
  // A forked child that exits normally runs this too: only the process that
  // made the folder removes it.
  ~PrivateRuntimeFolder() {
    homes_.clear();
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
  std::vector<std::unique_ptr<ScopedEnv>> homes_;
};

const PrivateRuntimeFolder kRuntimeFolder;

}  // namespace
}  // namespace qm27::testing
