// Files and folders: the program folder, the per-user configuration folder,
// whole-record reads, and writes that never leave a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace qm27 {

// Shown when the configuration folder cannot be found or made.
inline constexpr char kConfigFolderFailedMessage[] = "创建Config数据文件失败！";

// Receives a message for the user (UTF-8); the GUI shows a message box with an
// empty caption, the command-line tool prints it.
using MessageCallback = std::function<void(const std::string& text)>;

// The folder of the running executable.
std::filesystem::path ProgramFolder();

// The base of the configuration folder: $QM27T_DATA_HOME, else
// $XDG_DATA_HOME, else ~/.local/share. Empty when none can be found.
std::optional<std::filesystem::path> DataHomeFolder();
// "<data home>/Vavivi rozer/Config".
std::optional<std::filesystem::path> ConfigFolderPath();
// The configuration folder, created with its parents when missing. On failure
// onMessage gets kConfigFolderFailedMessage and the result is empty.
std::optional<std::filesystem::path> EnsureConfigFolder(const MessageCallback& onMessage = {});

enum class ReadStatus {
  kOk,
  kMissing,         // no such file
  kUnreadable,      // exists but cannot be opened or read (a folder, no permission, I/O error)
  kNoConfigFolder,  // the configuration folder could not be made
};

struct ReadResult {
  ReadStatus status = ReadStatus::kOk;
  size_t bytesRead = 0;   // bytes copied into the destination
  uint64_t fileSize = 0;  // size of the file as found
  std::string error;      // why, for kUnreadable and kMissing
  bool ok() const { return status == ReadStatus::kOk; }
};

struct WriteResult {
  bool ok = true;
  std::string error;
};

// Reads up to destination.size() bytes from the start of the file over the
// start of destination. Nothing of destination changes unless the read
// succeeds; a shorter file changes only its length.
ReadResult ReadFilePrefix(const std::filesystem::path& path, std::span<uint8_t> destination);

// Replaces the file's content: writes a temporary file in the same folder,
// flushes it to disk and renames it over the file. On any failure the old
// file stays as it was and no temporary file is left. A file that may not be
// written (read-only for this user) is left alone and reported.
WriteResult WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> content);

// Steps of WriteFileAtomic at which tests can inject a failure.
enum class WriteStep {
  kCreateTemp,  // before the temporary file is created
  kWriteTemp,   // temporary file created, nothing written
  kSyncTemp,    // content written, not yet flushed
  kReplace,     // temporary file written and flushed, not yet renamed
};
// Returns an errno value to fail the step with, 0 to go on.
using WriteFaultHook = std::function<int(WriteStep step, const std::filesystem::path& tempFile)>;
// For tests: installs a hook (an empty one removes it).
void SetWriteFaultHook(WriteFaultHook hook);

}  // namespace qm27
