/*
 * Implements the file helpers declared in fs.h on top of POSIX calls and std::filesystem. Folder
 * lookups read the environment and fall back to the password database for the home folder.
 * ReadFilePrefix reads into a scratch buffer and copies it out only on success. WriteFileAtomic
 * resolves a symbolic link and checks write permission. It then creates a hidden temporary file
 * beside the target, sets its mode, writes, flushes and closes it, renames it over the target and
 * flushes the folder. A test hook installed with SetWriteFaultHook is consulted before four of
 * these steps, and any failure after creation unlinks the temporary file.
 */
#include "qm27/fs/fs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace qm27 {
namespace fs = std::filesystem;
namespace {

// Guards g_hook, which tests may set from another thread while a write runs.
std::mutex g_hookMutex;
WriteFaultHook g_hook;

int InjectedFault(WriteStep step, const fs::path& tempFile) {
  WriteFaultHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    // The hook is copied under the lock and called outside it, so a hook may itself call
    // SetWriteFaultHook without deadlock and a concurrent reset cannot destroy it mid-call.
    hook = g_hook;
  }
  return hook ? hook(step, tempFile) : 0;
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so an empty QM27T_DATA_HOME falls through to the next
  // source.
  return value && *value ? value : nullptr;
}

std::string Describe(const std::string& what, const fs::path& path, int error) {
  // For example, "cannot open /tmp/x: No such file or directory"; tests search these texts for the
  // strerror wording.
  return what + " " + path.string() + ": " + std::strerror(error);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int get() const { return fd_; }
  // Calling Close twice is harmless: fd_ becomes -1, so a later Close or the destructor does not
  // close the number again. It returns close()'s result so callers can report deferred write
  // errors.
  int Close() {
    int result = 0;
    if (fd_ >= 0) result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const uint8_t> content) {
  size_t done = 0;
  while (done < content.size()) {
    // write may accept only part of the buffer; the loop resumes at done.
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero-byte write makes no progress; EIO gives the caller an errno to report instead of a
      // stale one.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The process's file-creation mask, read without changing it (umask() can
// only be read by setting it, which would race with other threads).
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  // This fallback runs when /proc cannot be read; the mask is set and restored at once, accepting
  // the brief race.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A replacement keeps the permissions of the file it replaces; a new file
// gets what open() would give it: rw-rw-rw- less the umask.
mode_t ModeFor(const fs::path& path) {
  struct stat st {};
  // An existing 0600 file stays 0600; the mask 07777 drops the file-type bits but keeps the
  // setuid, setgid and sticky bits. A folder or a missing path gets the new-file mode, so umask
  // 022 gives 0644.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

void SyncFolder(const fs::path& folder) {
  // Flushing the folder makes the rename itself durable, not only the file's data.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename is already done
  ::close(fd);
}

}  // namespace

fs::path ProgramFolder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  // If current_path fails too, it returns an empty path and sets error.
  if (error || exe.empty()) return fs::current_path(error);
  return exe.parent_path();
}

std::optional<fs::path> DataHomeFolder() {
  if (const char* base = NonEmptyEnv("QM27T_DATA_HOME")) return fs::path(base);
  // A relative XDG_DATA_HOME is ignored and the lookup goes on to HOME, while QM27T_DATA_HOME is
  // taken as it is.
  if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg);
  const char* home = NonEmptyEnv("HOME");
  if (!home) {
    // Without HOME, the home folder from the real user's password entry is used.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
      home = entry->pw_dir;
  }
  if (!home) return std::nullopt;
  return fs::path(home) / ".local" / "share";
}

std::optional<fs::path> ConfigFolderPath() {
  auto base = DataHomeFolder();
  if (!base) return std::nullopt;
  return *base / "Vavivi rozer" / "Config";
}

std::optional<fs::path> EnsureConfigFolder(const MessageCallback& onMessage) {
  auto folder = ConfigFolderPath();
  if (folder) {
    std::error_code error;
    if (fs::is_directory(*folder, error)) return folder;
    // Errors here are not checked; the second is_directory decides, so a folder made meanwhile by
    // another process still counts as success.
    fs::create_directories(*folder, error);
    if (fs::is_directory(*folder, error)) return folder;
  }
  // Also reached when no data home exists and when a regular file occupies the path.
  if (onMessage) onMessage(kConfigFolderFailedMessage);
  return std::nullopt;
}

ReadResult ReadFilePrefix(const fs::path& path, std::span<uint8_t> destination) {
  ReadResult result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    // Only ENOENT counts as missing; errors such as EACCES or ELOOP give kUnreadable.
    result.status = error == ENOENT ? ReadStatus::kMissing : ReadStatus::kUnreadable;
    result.error = Describe("cannot open", path, error);
    return result;
  }
  FileDescriptor file(fd);
  struct stat st {};
  // Opening a folder read-only succeeds on Linux, so folders are caught here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    result.status = ReadStatus::kUnreadable;
    // st stays zeroed when fstat fails, so S_ISDIR is false there and the fstat errno is reported.
    result.error = Describe("cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : errno);
    return result;
  }
  // fileSize is taken when fstat runs and may exceed bytesRead: a 1000-byte file read into 300
  // bytes gives 1000 and 300.
  result.fileSize = static_cast<uint64_t>(st.st_size);
  // Read into a scratch buffer first so that a failing read changes nothing.
  std::vector<uint8_t> buffer(destination.size());
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.status = ReadStatus::kUnreadable;
      result.error = Describe("cannot read", path, errno);
      return result;
    }
    // End of file: a shorter file stops the loop early, and only done bytes are copied.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // An empty destination reads nothing and still returns kOk for an existing file.
  std::memcpy(destination.data(), buffer.data(), done);
  result.bytesRead = done;
  return result;
}

WriteResult WriteFileAtomic(const fs::path& requested, std::span<const uint8_t> content) {
  WriteResult result;
  // A symbolic link keeps pointing at the file it names; that file is replaced.
  fs::path path = requested;
  std::error_code linkError;
  if (fs::is_symlink(requested, linkError)) {
    // weakly_canonical resolves a relative link target against the link's folder. If it fails,
    // path stays the link, and the rename would replace the link itself.
    fs::path target = fs::weakly_canonical(requested, linkError);
    if (!linkError) path = target;
  }
  auto fail = [&](const std::string& what, int error) {
    result.ok = false;
    result.error = Describe(what, path, error);
    return result;
  };
  // The rename would get past a file the user made read-only; a plain open
  // for writing would not, so neither does this.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
    return fail("cannot write", EACCES);
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // /c/default0 gives /c/.default0.XXXXXX; staying in the same folder keeps the rename on one file
  // system.
  fs::path pattern = folder / ("." + path.filename().string() + ".XXXXXX");

  if (int error = InjectedFault(WriteStep::kCreateTemp, pattern))
    return fail("cannot create a file beside", error);
  std::string temp = pattern.string();
  // mkostemp rewrites the six X characters in temp's buffer in place and creates the file
  // exclusively.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a file beside", errno);
  FileDescriptor file(fd);
  fs::path tempPath(temp);
  auto failAndRemove = [&](const std::string& what, int error) {
    file.Close();
    ::unlink(tempPath.c_str());
    return fail(what, error);
  };

  // The final mode is set before any content is written, so the file has it from the moment it is
  // renamed into place.
  if (::fchmod(fd, ModeFor(path)) != 0) return failAndRemove("cannot set permissions for", errno);
  if (int error = InjectedFault(WriteStep::kWriteTemp, tempPath)) return failAndRemove("cannot write", error);
  if (!WriteAll(fd, content)) return failAndRemove("cannot write", errno);
  if (int error = InjectedFault(WriteStep::kSyncTemp, tempPath)) return failAndRemove("cannot flush", error);
  // Flushing before the rename ensures the new name never points at content that is still only in
  // memory.
  if (::fsync(fd) != 0) return failAndRemove("cannot flush", errno);
  // close can report errors from earlier writes, so its result is checked.
  if (file.Close() != 0) return failAndRemove("cannot close", errno);
  if (int error = InjectedFault(WriteStep::kReplace, tempPath)) return failAndRemove("cannot replace", error);
  // rename swaps in the new file in one step; if it fails the old file is untouched and the
  // temporary file is removed.
  if (::rename(tempPath.c_str(), path.c_str()) != 0) return failAndRemove("cannot replace", errno);
  // The outcome of flushing the folder does not change the result.
  SyncFolder(folder);
  return result;
}

void SetWriteFaultHook(WriteFaultHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

}  // namespace qm27
