/*
 * Reads and writes the user's autostart desktop entry, which starts the executable with the
 * argument /s. AutostartFolder picks the folder from XDG_CONFIG_HOME or HOME, and EntryPath names
 * the file in it. WriteAutorun creates the folder and writes the whole entry in one atomic
 * replace; switching off writes an entry with Hidden=true instead of deleting the file.
 * IsAutorunOn parses the entry back and counts it on only when its main group has a non-empty Exec
 * and no Hidden=true. CAutorun keeps the last read or toggled state in remembered_; ToggleAutorun
 * flips it before writing, so after a failed write remembered_ and the file differ until the next
 * IsAutorunOn.
 */
#include "qm27/autostart/autorun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "qm27/fs/fs.h"

namespace qm27::autostart {
namespace fs = std::filesystem;
namespace {

// Header of the main group: EntryText writes it first, and ReadEntry compares each trimmed header
// line to it exactly.
constexpr std::string_view kGroup = "[Desktop Entry]";
// Characters that make a command-line argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters escaped with a backslash inside the quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Strips spaces and tabs at both ends and also a trailing carriage return, so entries with CRLF
// line ends still compare equal to kGroup and to "true".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value as a desktop entry's string type writes it.
std::string EscapeValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out.push_back(c);
  }
  return out;
}

struct Entry {
  bool hidden = false;
  std::string exec;
};

// The keys of the main group; later groups (actions) are not read.
std::optional<Entry> ReadEntry(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  Entry entry;
  bool inMainGroup = false;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      inMainGroup = text == kGroup;
      continue;
    }
    const size_t equals = text.find('=');
    if (!inMainGroup || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(text.substr(0, equals));
    const std::string_view value = Trim(text.substr(equals + 1));
    if (key == "Hidden") entry.hidden = value == "true";
    if (key == "Exec") entry.exec = std::string(value);
  }
  return entry;
}

// The off form has no Exec at all, so IsAutorunOn reads it as off on two grounds at once.
std::string EntryText(bool on, const fs::path& executable) {
  std::ostringstream text;
  text << kGroup << "\n"
       << "Type=Application\n"
       << "Name=" << kAutorunName << "\n";
  if (on) {
    text << "Comment=QM27T mouse tools in the notification area\n"
         << "Exec=" << EscapeValue(AutorunCommand(executable)) << "\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
  } else {
    text << "Hidden=true\n";
  }
  return text.str();
}

}  // namespace

std::optional<fs::path> AutostartFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME");
      config && *config && fs::path(config).is_absolute())
    return fs::path(config) / "autostart";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "autostart";
  return std::nullopt;
}

fs::path EntryPath(const fs::path& folder) { return folder / (std::string(kAutorunName) + ".desktop"); }

std::string AutorunCommand(const fs::path& executable) {
  const std::string path = executable.string();
  std::string argument;
  if (path.find_first_of(kReserved) == std::string::npos) {
    argument = path;
  } else {
    argument = "\"";
    for (char c : path) {
      if (kEscapedInQuotes.find(c) != std::string_view::npos) argument.push_back('\\');
      argument.push_back(c);
    }
    argument += "\"";
  }
  // A percent sign would start a field code.
  std::string command;
  for (char c : argument) {
    command.push_back(c);
    if (c == '%') command.push_back('%');
  }
  return command + " /s";
}

bool IsAutorunOn(const fs::path& entry) {
  const std::optional<Entry> read = ReadEntry(entry);
  return read && !read->hidden && !read->exec.empty();
}

// Returns false when the folder cannot be made, for example because a regular file sits at its
// path, or when the atomic write reports failure.
bool WriteAutorun(const fs::path& entry, bool on, const fs::path& executable) {
  std::error_code ec;
  fs::create_directories(entry.parent_path(), ec);
  if (ec) return false;
  const std::string text = EntryText(on, executable);
  return WriteFileAtomic(entry, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}).ok;
}

bool CAutorun::IsAutorunOn() {
  // An empty entry path, meaning no configuration folder was found, always reads as off without
  // touching the disk.
  remembered_ = !entry_.empty() && autostart::IsAutorunOn(entry_);
  return remembered_;
}

void CAutorun::ToggleAutorun() {
  // The write's result is ignored; the next IsAutorunOn re-reads the file and overwrites
  // remembered_ with what it finds.
  remembered_ = !remembered_;
  if (!entry_.empty()) WriteAutorun(entry_, remembered_, executable_);
}

}  // namespace qm27::autostart
