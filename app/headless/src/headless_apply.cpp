/*
 * Programs the mouse from the working profiles without a window and keeps copies of its pages on
 * disk. ApplyToMouse reads the pages, and the state when asked to. It then recovers page-5 data
 * left by a cut-off run, takes the one-time backup, and hands over to ApplyProfiles, which builds,
 * writes and saves. Each step returns early with its own ApplyStatus, so nothing after a failure
 * runs.
 */
#include "qm27/headless/headless_apply.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "qm27/fs/fs.h"
#include "qm27/profile/profile.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;

std::string PageFileName(uint8_t page) { return "page" + std::to_string(page) + ".bin"; }

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

std::string ApplyOutcome::Message() const {
  switch (status) {
    case ApplyStatus::kOk: return {};
    case ApplyStatus::kReadFailed:
      return detail.empty() ? "reading the mouse failed" : "reading the mouse's " + detail + " failed";
    case ApplyStatus::kBackupFailed:
      return "cannot save the backup of the mouse's pages, nothing programmed: " + detail;
    case ApplyStatus::kNoSpace: {
      char text[128];
      // The profile number, 1 to 4, fills the %d of kNoSpaceMessageFormat, and snprintf cuts the
      // text at the 128-byte buffer.
      std::snprintf(text, sizeof text, kNoSpaceMessageFormat, failedProfile);
      return text;
    }
    case ApplyStatus::kImageWriteFailed: return kImageWriteFailedMessage;
    case ApplyStatus::kStateWriteFailed: return kStateWriteFailedMessage;
    case ApplyStatus::kSaveFailed:
      return "saving the profiles failed" + (detail.empty() ? std::string() : ": " + detail);
  }
  return {};
}

std::string ApplyOutcome::MessageWithReason() const {
  if (failure == LinkFailure::kNone) return Message();
  return Message() + " (" + LinkFailureText(failure) + ")";
}

ApplyOutcome ApplyProfiles(CQM27USBComm& link, DeviceImage& image, DeviceState& state, Profiles& profiles,
                           const MacroStore& macros, const ProgressFn& progress,
                           const std::optional<fs::path>& pendingFile) {
  ApplyOutcome outcome;
  // BuildImage runs before anything is written, so a profile that does not fit leaves the mouse,
  // the files and the applied profiles untouched.
  const BuildResult built = BuildImage(profiles.working, macros, profiles.currentProfile, image, state);
  if (!built.ok) {
    outcome.status = ApplyStatus::kNoSpace;
    outcome.failedProfile = built.failedProfile;
    return outcome;
  }
  if (pendingFile) {
    std::error_code ec;
    // Its error code is ignored; only WriteFileAtomic's result decides whether the apply goes on.
    fs::create_directories(pendingFile->parent_path(), ec);
    // The settings page is saved before WriteImage, so a run cut off after erasing page 5 can take
    // the light table and kept bytes from this file on the next apply.
    const WriteResult saved = WriteFileAtomic(*pendingFile, image.SettingsBytes());
    if (!saved.ok) {
      outcome.status = ApplyStatus::kBackupFailed;
      outcome.detail = pendingFile->string() + ": " + saved.error;
      return outcome;
    }
  }
  if (const LinkResult written = WriteImage(link, image, progress); !written) {
    outcome.status = ApplyStatus::kImageWriteFailed;
    outcome.failure = written.failure;
    return outcome;
  }
  if (pendingFile) {
    std::error_code ec;
    // The file is removed as soon as the flash holds the new pages, before the state is sent, so a
    // later WriteState failure leaves no pending file behind.
    fs::remove(*pendingFile, ec);
  }
  if (const LinkResult sent = WriteState(link, state); !sent) {
    outcome.status = ApplyStatus::kStateWriteFailed;
    outcome.failure = sent.failure;
    return outcome;
  }
  std::string saveError;
  const SlotFilesResult saved =
      SaveSlotFiles(profiles.working, [&](const std::string& text) { saveError = text; });
  // The mouse holds the working profiles now, whether or not their files
  // could be written.
  profiles.applied = profiles.working;
  if (!saved.ok()) {
    outcome.status = ApplyStatus::kSaveFailed;
    for (const WriteResult& write : saved.writes)
      if (!write.ok && saveError.empty()) saveError = write.error;
    outcome.detail = saveError;
  }
  return outcome;
}

ApplyOutcome ApplyToMouse(CQM27USBComm& link, DeviceImage& image, DeviceState& state, Profiles& profiles,
                          const MacroStore& macros, int shownProfile,
                          const std::optional<fs::path>& backupFolder, const ProgressFn& progress) {
  ApplyOutcome outcome;
  if (const LinkResult read = ReadImage(link, image, progress); !read) {
    outcome.status = ApplyStatus::kReadFailed;
    outcome.detail = "flash pages";
    outcome.failure = read.failure;
    return outcome;
  }
  // A negative shownProfile means the mouse's own active profile is shown, and that needs
  // ReadState first.
  if (shownProfile < 0) {
    if (const LinkResult read = ReadState(link, state); !read) {
      outcome.status = ApplyStatus::kReadFailed;
      outcome.detail = "settings";
      outcome.failure = read.failure;
      return outcome;
    }
    shownProfile = state.activeProfile;
  }
  profiles.currentProfile = shownProfile;
  if (!backupFolder) return ApplyProfiles(link, image, state, profiles, macros, progress);
  const fs::path pending = PendingSettingsPath(*backupFolder);
  // With no usable pending file this returns false, and the image keeps what ReadImage read.
  RecoverPendingSettings(pending, image);
  if (!SaveBackupOnce(*backupFolder, image, &outcome.detail)) {
    outcome.status = ApplyStatus::kBackupFailed;
    return outcome;
  }
  return ApplyProfiles(link, image, state, profiles, macros, progress, pending);
}

fs::path PendingSettingsPath(const fs::path& backupFolder) {
  // For example, ".../backup/1a2b-3c4d" becomes ".../backup/1a2b-3c4d.pending-page5.bin", a file
  // beside the folder and not inside it.
  return backupFolder.string() + ".pending-page5.bin";
}

bool RecoverPendingSettings(const fs::path& pendingFile, DeviceImage& image) {
  FlashPage pending;
  const ReadResult read = ReadFilePrefix(pendingFile, pending);
  // A missing, unreadable or wrongly sized file counts as no pending page.
  if (!read.ok() || read.fileSize != kImagePageSize) return false;
  auto settings = image.SettingsBytes();
  constexpr std::size_t light = offsetof(SettingsPage, lightTable);
  // Only the light table's byte range is copied into the image's settings page. AdoptKeptBytes
  // then takes the kept bytes from the same pending page.
  std::copy_n(pending.begin() + light, sizeof(LightTable), settings.begin() + light);
  image.AdoptKeptBytes(pending);
  return true;
}

bool SavePageFiles(const fs::path& folder, const DeviceImage& image, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (uint8_t page : kImagePageNumbers) {
    const auto bytes = image.Page(page);
    const WriteResult written = WriteFileAtomic(folder / PageFileName(page), bytes);
    if (!written.ok) {
      SetError(error, (folder / PageFileName(page)).string() + ": " + written.error);
      return false;
    }
  }
  return true;
}

bool LoadPageFiles(const fs::path& folder, DeviceImage& image, std::string* error) {
  // Pages are read into a copy, so image stays unchanged on any failure.
  DeviceImage loaded = image;
  for (uint8_t page : kImagePageNumbers) {
    const fs::path path = folder / PageFileName(page);
    const ReadResult read = ReadFilePrefix(path, loaded.Page(page));
    if (!read.ok() || read.fileSize != kImagePageSize) {
      SetError(error, path.string() + (read.ok() ? ": not a 256-byte page" : ": " + read.error));
      return false;
    }
  }
  image = loaded;
  return true;
}

fs::path BackupFolder(const fs::path& configFolder, uint16_t vendorId, uint16_t productId) {
  char name[16];
  // Vendor 0x1a2b and product 0x3c4d give "1a2b-3c4d"; %04x pads with zeros and uses lowercase.
  std::snprintf(name, sizeof name, "%04x-%04x", vendorId, productId);
  return configFolder / "backup" / name;
}

bool SaveBackupOnce(const fs::path& folder, const DeviceImage& image, std::string* error) {
  std::error_code ec;
  // A backup made here reaches folder only through the rename below, so a settings page file there
  // is taken as a complete backup and kept.
  if (fs::exists(folder / PageFileName(kSettingsPageNumber), ec)) return true;
  // Written beside the final folder and renamed into place, so an interrupted
  // backup never passes for a complete one.
  const fs::path staging = folder.string() + ".partial";
  fs::remove_all(staging, ec);
  if (!SavePageFiles(staging, image, error)) {
    fs::remove_all(staging, ec);
    return false;
  }
  fs::remove_all(folder, ec);  // an empty or incomplete leftover
  fs::rename(staging, folder, ec);
  // Each earlier call resets ec on success, so here it reports the rename alone.
  if (ec) {
    SetError(error, folder.string() + ": " + ec.message());
    fs::remove_all(staging, ec);
    return false;
  }
  return true;
}

std::string StateJson(const DeviceState& state) {
  auto list = [](const std::array<uint8_t, kProfileCount>& values) {
    std::string text = "[";
    for (int i = 0; i < kProfileCount; ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
  };
  // Active profile 2, DPI steps 1 to 4 and rates 3, 2, 1, 0 give {"activeProfile": 2, "dpiSteps":
  // [1, 2, 3, 4], "reportRates": [3, 2, 1, 0]} followed by a newline.
  return "{\"activeProfile\": " + std::to_string(state.activeProfile) +
         ", \"dpiSteps\": " + list(state.dpiSteps) + ", \"reportRates\": " + list(state.reportRates) + "}\n";
}

}  // namespace qm27
