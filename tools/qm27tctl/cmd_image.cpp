// qm27tctl read / apply / build / restore-backup: the mouse's flash pages and
// state, and the apply of the four profiles without a window.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "qm27/image/device_image.h"
#include "qm27/image/device_programming.h"
#include "qm27/headless/headless_apply.h"
#include "qm27/macro/macro_store.h"
#include "qm27/profile/profile.h"
#include "qm27/comm/qm27_usb_comm.h"

namespace qm27::cli {
namespace {

namespace fs = std::filesystem;

// Indexed by a profile's DPI level value. DpiText shows any value of 6 or more as "?" plus the
// number.
const char* const kDpiValues[] = {"600", "1200", "2000", "4000", "6000", "8200"};

// The counts of a read or programming run on one stderr line, redrawn in place
// on a terminal; otherwise written once when the run succeeded, so that a
// failure is the one line its message takes.
class ProgressLine {
 public:
  // terminal_ chooses the mode. On a terminal, each callback redraws the line after "\r".
  // Otherwise nothing is printed before destruction.
  explicit ProgressLine(const char* what) : what_(what), terminal_(isatty(STDERR_FILENO) == 1) {}
  // Prints the last counts again and ends the line, but only if a callback ever ran. Off a
  // terminal this happens only after Succeeded(), so a failed run leaves no progress line next to
  // its error.
  ~ProgressLine() {
    if (shown_ && (terminal_ || succeeded_)) {
      Print();
      std::fputc('\n', stderr);
    }
  }
  void Succeeded() { succeeded_ = true; }
  // The lambda captures this, so it must not be called after the ProgressLine is destroyed. Every
  // caller keeps the line alive for the whole read or write it passes the lambda to.
  ProgressFn Callback() {
    return [this](const ProgrammingProgress& counts) {
      counts_ = counts;
      shown_ = true;
      if (terminal_) Print();
    };
  }

 private:
  void Print() const {
    std::fprintf(stderr, "%s%s: %d pages read, %d erased, %d written", terminal_ ? "\r" : "", what_,
                 counts_.pagesRead, counts_.pagesErased, counts_.pagesWritten);
    std::fflush(stderr);
  }
  const char* what_;
  bool terminal_;
  bool shown_ = false;
  bool succeeded_ = false;
  ProgrammingProgress counts_;
};

// Connection options shared by read, apply and restore-backup.
struct LinkOptions {
  std::string device;  // empty: the first mouse found
  int timeoutMs = kDefaultCommandTimeoutMs;
};

// Takes --device PATH and --timeout MS. False on a bad time-out.
bool TakeLinkOptions(std::vector<std::string>& args, LinkOptions& options) {
  // If --device is absent, device keeps its empty value.
  TakeOption(args, "--device", options.device);
  std::string timeout;
  // If there is no --timeout, the default is kept and the call succeeds.
  if (!TakeOption(args, "--timeout", timeout)) return true;
  try {
    // std::stoi throws when the text has no leading number or is out of int range, and both cases
    // become false. Text such as "250ms" gives 250, because stoi stops at the first character that
    // is not a digit.
    options.timeoutMs = std::stoi(timeout);
  } catch (...) {
    return false;
  }
  // Zero and negative values are refused, for example "--timeout 0" or "--timeout -5".
  return options.timeoutMs > 0;
}

// Passes a copy of options.device to the string overload of cli::OpenMouse, because options itself
// is const here.
int OpenMouse(CQM27USBComm& link, const LinkOptions& options) {
  std::string path = options.device;
  return cli::OpenMouse(link, path);
}

// A leading word that is not an option is a usage error.
int UnexpectedArgument(const char* command, const std::vector<std::string>& args) {
  // Callers only reach this when args is non-empty, so args[0] is the first leftover word.
  return Fail(kExitUsage, std::string(command) + ": unexpected argument \"" + args[0] + "\"");
}

// Profile number 1-4 as the slot buttons count; false for anything else.
bool ParseProfileNumber(const std::string& text, int& index) {
  // Only a single character from '1' to '4' passes, so "01" and "5" fail. The stored index is
  // zero-based: "3" gives 2.
  if (text.size() != 1 || text[0] < '1' || text[0] > '4') return false;
  index = text[0] - '1';
  return true;
}

// Space-separated lowercase hex bytes: {0x0a, 0xff} gives "0a ff", and a count of 0 gives "". The
// 4-byte buffer holds a space, two digits and the terminator.
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char byte[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(byte, sizeof byte, "%s%02x", i ? " " : "", bytes[i]);
    text += byte;
  }
  return text;
}

std::string RateText(uint8_t rate) {
  static const char* const kHz[] = {"125 Hz", "250 Hz", "500 Hz", "1000 Hz"};
  // Unlike RateText in cmd_device.cpp, an unknown index keeps its number, so 7 prints "index 7".
  return rate < 4 ? kHz[rate] : "index " + std::to_string(rate);
}

std::string DpiText(uint8_t valueIndex) {
  // For example, 3 gives "4000" and 9 gives "?9".
  return valueIndex < 6 ? kDpiValues[valueIndex] : "?" + std::to_string(valueIndex);
}

void PrintProfiles(const DeviceState& state, const ProfileSet& profiles) {
  // activeProfile is zero-based in the state but is shown counting from 1.
  std::printf("active profile: %d\n", state.activeProfile + 1);
  for (int i = 0; i < kProfileCount; ++i) {
    const ProfileRecord& p = profiles[i];
    std::string levels;
    for (int level = 0; level < 6; ++level) levels += (level ? " " : "") + DpiText(DpiLevelValue(p, level));
    const uint8_t current = p.currentDpiLevel;
    // current is checked before it is used as a level, so a value of 6 or more prints "?" for the
    // DPI while still showing current + 1.
    std::printf("profile %d: DPI levels %s; current level %d (%s DPI); report rate %s\n", i + 1,
                levels.c_str(), current + 1, current < 6 ? DpiText(DpiLevelValue(p, current)).c_str() : "?",
                RateText(p.reportRate).c_str());
    std::printf("  sensor block %s: X factor 0x%02x, Y factor 0x%02x, fire speed %d\n",
                Hex(SensorBlock(p).data(), kSensorBlockSize).c_str(), p.sensitivityX, p.sensitivityY,
                p.fireSpeed);
  }
}

// The span only views the string's bytes for WriteFileAtomic. On failure, error gets the path
// followed by the writer's message.
bool WriteTextFile(const fs::path& path, const std::string& text, std::string& error) {
  const WriteResult result = WriteFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (!result.ok) error = path.string() + ": " + result.error;
  return result.ok;
}

int SaveOutput(const fs::path& folder, const DeviceImage& image, const DeviceState& state) {
  std::string error;
  if (!SavePageFiles(folder, image, &error) || !WriteTextFile(folder / "state.json", StateJson(state), error))
    return Fail(kExitCannotSave, error);
  return kExitOk;
}

// The working profiles as the tool starts with them: defaults, "mydefault.cfg",
// then the slot files; and the macro file.
bool LoadWorkingSet(Profiles& profiles, LightTable& lights, MacroStore& macros) {
  std::string message;
  // Starts the working profiles and the caller's light table from their defaults before
  // LoadSlotFiles reads the slot files over working.
  ResetAllProfiles(profiles.working, lights);
  const SlotFilesResult slots =
      LoadSlotFiles(profiles.working, [&](const std::string& text) { message = text; });
  if (!slots.folderOk) {
    Fail(kExitNoConfigFolder, message);
    return false;
  }
  // applied starts as a copy of working.
  profiles.applied = profiles.working;
  // LoadMacroStore's result is not checked. LoadWorkingSet fails only when the folder result says
  // so.
  LoadMacroStore(macros);
  return true;
}

int RunRead(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  LinkOptions options;
  if (!TakeLinkOptions(args, options)) return Fail(kExitUsage, "read: --timeout takes milliseconds");
  std::string out;
  const bool save = TakeOption(args, "--out", out);
  if (!args.empty()) return UnexpectedArgument("read", args);

  // The same time-out value is passed as both constructor arguments.
  CQM27USBComm link(options.timeoutMs, options.timeoutMs);
  if (int failed = OpenMouse(link, options)) return failed;
  DeviceImage image;
  DeviceState state;
  {
    // The progress line lives only in this block, so its final line is written before ReadState
    // runs and the profiles are printed.
    ProgressLine line("reading");
    if (const LinkResult read = ReadImage(link, image, line.Callback()); !read)
      return FailLink("reading the mouse's flash pages", read.failure);
    line.Succeeded();
  }
  if (const LinkResult read = ReadState(link, state); !read)
    return FailLink("reading the mouse's settings", read.failure);

  Profiles profiles;
  // Each slot starts from its default record before MergeDeviceIntoProfiles merges the image and
  // state into it.
  for (int i = 0; i < kProfileCount; ++i) profiles.working[i] = DefaultProfile(i);
  MergeDeviceIntoProfiles(image, state, profiles.working, profiles.applied);
  PrintProfiles(state, profiles.working);
  // With --out, the pages and state.json are saved into that folder. Without it, the profiles are
  // only printed.
  return save ? SaveOutput(out, image, state) : kExitOk;
}

// The cause's code: the link's reason where the link failed.
int ApplyExitCode(const ApplyOutcome& outcome) {
  // The three link-related statuses take their code from the link failure through ExitCodeOf. Any
  // status not listed falls through to kExitDeviceError.
  switch (outcome.status) {
    case ApplyStatus::kOk: return kExitOk;
    case ApplyStatus::kReadFailed:
    case ApplyStatus::kImageWriteFailed:
    case ApplyStatus::kStateWriteFailed: return ExitCodeOf(outcome.failure);
    case ApplyStatus::kNoSpace: return kExitNoSpace;
    case ApplyStatus::kBackupFailed:
    case ApplyStatus::kSaveFailed: return kExitCannotSave;
  }
  return kExitDeviceError;
}

int RunApply(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  LinkOptions options;
  if (!TakeLinkOptions(args, options)) return Fail(kExitUsage, "apply: --timeout takes milliseconds");
  std::string profileText;
  // shown stays -1 when --profile is absent. Otherwise it is the zero-based index from 0 to 3.
  int shown = -1;
  if (TakeOption(args, "--profile", profileText) && !ParseProfileNumber(profileText, shown))
    return Fail(kExitUsage, "apply: --profile takes a profile number from 1 to 4");
  if (!args.empty()) return UnexpectedArgument("apply", args);

  auto image = std::make_unique<DeviceImage>();
  auto macros = std::make_unique<MacroStore>();
  auto profiles = std::make_unique<Profiles>();
  // The light table is loaded straight into the image's settings page, so ApplyToMouse gets the
  // profile lights with the image.
  if (!LoadWorkingSet(*profiles, image->settingsPage.lightTable, *macros)) return kExitNoConfigFolder;

  // The config folder must exist before the mouse is opened, because the backup folder below is
  // built from it.
  const auto config = EnsureConfigFolder();
  if (!config) return Fail(kExitNoConfigFolder, kConfigFolderFailedMessage);
  CQM27USBComm link(options.timeoutMs, options.timeoutMs);
  if (int failed = OpenMouse(link, options)) return failed;
  DeviceState state;
  ApplyOutcome outcome;
  {
    ProgressLine line("applying");
    // The backup folder is chosen from the connected mouse's vendor and product ids.
    // restore-backup reads the same folder.
    outcome = ApplyToMouse(link, *image, state, *profiles, *macros, shown,
                           BackupFolder(*config, link.GetVendorId(), link.GetProductId()), line.Callback());
    if (outcome.ok()) line.Succeeded();
  }
  if (!outcome.ok()) return Fail(ApplyExitCode(outcome), outcome.MessageWithReason());
  return kExitOk;
}

int RunBuild(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  // The output folder defaults to the current directory when --out is absent.
  std::string out = ".";
  TakeOption(args, "--out", out);
  std::string base;
  const bool hasBase = TakeOption(args, "--base", base);
  if (!args.empty()) return UnexpectedArgument("build", args);

  auto image = std::make_unique<DeviceImage>();  // kept bytes 0xFF unless a base is given
  auto macros = std::make_unique<MacroStore>();
  auto profiles = std::make_unique<Profiles>();
  LightTable lights{};
  if (!LoadWorkingSet(*profiles, lights, *macros)) return kExitNoConfigFolder;
  if (hasBase) {
    // ReadFilePrefix fills the settings page and reports the whole file's size. A base of any size
    // other than kImagePageSize is rejected, whether it is longer or shorter.
    const ReadResult read = ReadFilePrefix(base, image->SettingsBytes());
    if (!read.ok() || read.fileSize != kImagePageSize)
      return Fail(kExitBadFile, base + (read.ok() ? ": not a 256-byte page" : ": " + read.error));
  } else {
    // Without a base, the lights from LoadWorkingSet are used. With a base, the base page's own
    // light table is kept.
    image->settingsPage.lightTable = lights;
  }
  DeviceState state;
  const BuildResult built = BuildImage(profiles->working, *macros, 0, *image, state);
  // On failure, failedProfile goes into an ApplyOutcome so that the message matches the wording
  // apply uses for kNoSpace.
  if (!built.ok) {
    ApplyOutcome outcome{ApplyStatus::kNoSpace, built.failedProfile, {}};
    return Fail(kExitNoSpace, outcome.Message());
  }
  return SaveOutput(out, *image, state);
}

int RunRestoreBackup(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  LinkOptions options;
  if (!TakeLinkOptions(args, options))
    return Fail(kExitUsage, "restore-backup: --timeout takes milliseconds");
  if (!args.empty()) return UnexpectedArgument("restore-backup", args);

  const auto config = EnsureConfigFolder();
  if (!config) return Fail(kExitNoConfigFolder, kConfigFolderFailedMessage);
  CQM27USBComm link(options.timeoutMs, options.timeoutMs);
  if (int failed = OpenMouse(link, options)) return failed;
  // Derived from the ids of the mouse just opened, so only a backup saved for the same vendor and
  // product ids is found.
  const fs::path folder = BackupFolder(*config, link.GetVendorId(), link.GetProductId());
  auto image = std::make_unique<DeviceImage>();
  std::string error;
  // If the page files are missing or cannot be read, the command exits with kExitNoBackup and
  // writes nothing to the mouse.
  if (!LoadPageFiles(folder, *image, &error)) return Fail(kExitNoBackup, "no backup of this mouse: " + error);
  image->keptBytesFromDevice = true;  // the backup was read from this mouse
  // There is no inner block here, so on failure the line is destroyed at return, after FailLink
  // has printed its message.
  ProgressLine line("restoring");
  if (const LinkResult written = WriteImage(link, *image, line.Callback()); !written)
    return FailLink(kImageWriteFailedMessage, written.failure);
  line.Succeeded();
  return kExitOk;
}

const CommandRegistration kRead({"read",
                                 "read [--device PATH] [--out DIR]   read the mouse's pages and state",
                                 RunRead});
const CommandRegistration kApply(
    {"apply", "apply [--device PATH] [--profile N]   program the four profiles into the mouse", RunApply});
const CommandRegistration kBuild(
    {"build", "build [--out DIR] [--base FILE]   write the pages the profiles make, offline", RunBuild});
const CommandRegistration kRestoreBackup(
    {"restore-backup", "restore-backup [--device PATH]   put the pages saved before the first apply back",
     RunRestoreBackup});

}  // namespace
}  // namespace qm27::cli
