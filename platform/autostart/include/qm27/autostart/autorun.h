// Starting with the session: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/QM27T-UserTools.desktop" whose command is the
// executable's absolute path followed by " /s" (start hidden in the tray).
//
// Autorun counts as on when the entry can be read, is not hidden and has a
// command. Switching it off keeps the entry, marked Hidden=true and without
// a command, which also overrides an entry of the same name in the system's
// autostart folders. Entries are written atomically; a folder or file that
// cannot be written leaves the previous state, silently.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm27::autostart {

inline constexpr char kAutorunName[] = "QM27T-UserTools";

// "$XDG_CONFIG_HOME/autostart", else "~/.config/autostart"; empty when
// neither is known.
std::optional<std::filesystem::path> AutostartFolder();
// "<folder>/QM27T-UserTools.desktop".
std::filesystem::path EntryPath(const std::filesystem::path& folder);

// The command line of the entry: the path, quoted when it holds characters
// a desktop entry's command line reserves, followed by " /s".
std::string AutorunCommand(const std::filesystem::path& executable);

// Reads the entry's state (see above).
bool IsAutorunOn(const std::filesystem::path& entry);
// Writes an entry that is on (with the executable's command) or off. False
// when it could not be written; the old entry then stays.
bool WriteAutorun(const std::filesystem::path& entry, bool on, const std::filesystem::path& executable);

// The tray menu's switch: the state remembered when the menu last opened,
// flipped and written by Toggle.
class CAutorun {
 public:
  // An empty entry path (no configuration folder) reads as off and writes nothing.
  CAutorun(std::filesystem::path entry, std::filesystem::path executable)
      : entry_(std::move(entry)), executable_(std::move(executable)) {}

  // Reads the entry and remembers what it found.
  bool IsAutorunOn();
  // New state = not the remembered one, then written; a failed write is
  // ignored (the remembered state still flips, the entry stays).
  void ToggleAutorun();
  bool Remembered() const { return remembered_; }

 private:
  std::filesystem::path entry_;
  std::filesystem::path executable_;
  bool remembered_ = false;
};

}  // namespace qm27::autostart
