// The apply without a window: the four working profiles and the macro store
// become the mouse's flash pages and state, then the slot files. Also the
// once-per-mouse backup of the mouse's five pages taken before its first
// programming, and putting that backup back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "qm27/image/device_image.h"
#include "qm27/image/device_programming.h"

namespace qm27 {

class CQM27USBComm;

// The apply's messages, as the user knows them.
inline constexpr char kNoSpaceMessageFormat[] = " 设置配置文件%d 存储器空间不够!";
inline constexpr char kImageWriteFailedMessage[] = "保存至存储器数据失败！";
inline constexpr char kStateWriteFailedMessage[] = "保存配置数据失败！";

enum class ApplyStatus {
  kOk,
  kReadFailed,        // reading the mouse's pages or state failed; nothing was sent
  kBackupFailed,      // the backup of the mouse's pages could not be saved; nothing was sent
  kNoSpace,           // a profile's sequences do not fit; nothing was sent
  kImageWriteFailed,  // programming the flash failed
  kStateWriteFailed,  // DPI steps, report rates or the active profile failed
  kSaveFailed,        // the mouse is programmed (the working profiles are applied), the slot files
                      // could not be written
};

struct ApplyOutcome {
  ApplyStatus status = ApplyStatus::kOk;
  int failedProfile = 0;  // 1-4 with kNoSpace
  std::string detail;     // what went wrong while reading or saving
  // Why the link failed, as the link told it: with kReadFailed,
  // kImageWriteFailed and kStateWriteFailed.
  LinkFailure failure = LinkFailure::kNone;

  bool ok() const { return status == ApplyStatus::kOk; }
  // The text the user sees for the failure; empty on success.
  std::string Message() const;
  // Message() followed by the link's reason when there is one, for one line
  // of a log or a terminal.
  std::string MessageWithReason() const;
};

// BuildImage, WriteImage, WriteState with profiles.currentProfile active,
// then the slot files; once the mouse is programmed the working profiles
// become the applied ones (also when their files cannot be saved). After any
// earlier failure nothing is saved and the applied profiles stay.
// The image should hold what was read from this mouse (its light table and
// kept bytes); WriteImage takes the kept bytes from the mouse when not.
// With pendingFile, the settings page is saved there before programming and
// removed after it succeeded (see ApplyToMouse).
ApplyOutcome ApplyProfiles(CQM27USBComm& link, DeviceImage& image, DeviceState& state, Profiles& profiles,
                           const MacroStore& macros, const ProgressFn& progress = {},
                           const std::optional<std::filesystem::path>& pendingFile = std::nullopt);

// The whole apply of a connection: ReadImage (so the light table and the kept
// bytes come from this mouse), ReadState when shownProfile is -1 (the mouse's
// active profile is then shown), then ApplyProfiles.
//
// With a backup folder: the five pages as read are saved there once, before
// the mouse's first programming; and the settings page about to be programmed
// is kept beside it until programming succeeded. Page 5 is the only page
// holding data no profile file has (light table, kept bytes): when a
// programming run was cut off after its erase, the next apply takes those
// bytes from the pending page instead of from the half-written flash.
ApplyOutcome ApplyToMouse(CQM27USBComm& link, DeviceImage& image, DeviceState& state, Profiles& profiles,
                          const MacroStore& macros, int shownProfile,
                          const std::optional<std::filesystem::path>& backupFolder,
                          const ProgressFn& progress = {});

// "<backup folder>.pending-page5.bin"
std::filesystem::path PendingSettingsPath(const std::filesystem::path& backupFolder);
// Light table and kept bytes from a pending settings page, when there is one.
bool RecoverPendingSettings(const std::filesystem::path& pendingFile, DeviceImage& image);

// Five page images in a folder: page0.bin ... page3.bin and page5.bin.
bool SavePageFiles(const std::filesystem::path& folder, const DeviceImage& image,
                   std::string* error = nullptr);
bool LoadPageFiles(const std::filesystem::path& folder, DeviceImage& image, std::string* error = nullptr);

// "<configuration folder>/backup/<vendor>-<product>" of the mouse with these
// ids (four hex digits each).
std::filesystem::path BackupFolder(const std::filesystem::path& configFolder, uint16_t vendorId,
                                   uint16_t productId);
// Saves the pages unless a backup is there already; it is never overwritten.
// The folder appears complete or not at all. True when a backup exists afterwards.
bool SaveBackupOnce(const std::filesystem::path& folder, const DeviceImage& image,
                    std::string* error = nullptr);

// The state as one JSON object: activeProfile, dpiSteps, reportRates.
std::string StateJson(const DeviceState& state);

}  // namespace qm27
