// Key names: the short name of a virtual-key code, as the macro event list,
// the shortcut dialog and the key define page's captions show it.
//
// Keys without a character have fixed names ("Enter", "LShift", "F5",
// "(7)" for the keypad's 7). A character key is named after the character
// its key gives on the current keyboard layout with no modifier down,
// upper-cased: the key right of T is "Y" on a US layout and "Z" on a German
// one (virtual_keys.h: codes follow the key's place). Code 0xFF, and codes
// of keys without a character or name, give the empty name.
#pragma once

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm27 {
namespace keycapture {

// A keyboard description by XKB names, as in /etc/default/keyboard or the
// XKB_DEFAULT_* variables; empty fields take the defaults.
struct XkbNames {
  std::string model;
  std::string layout;  // "us", "de", "us,de"
  std::string variant;
  std::string options;
};

inline constexpr char kSystemKeyboardConfig[] = "/etc/default/keyboard";

// The XKBMODEL, XKBLAYOUT, XKBVARIANT and XKBOPTIONS of a keyboard
// configuration file's text; empty when it names no layout.
std::optional<XkbNames> ParseKeyboardConfig(std::string_view text);

// A compiled keyboard layout (libxkbcommon) with the layout group in use.
class KeyboardLayout {
 public:
  ~KeyboardLayout();
  KeyboardLayout(const KeyboardLayout&) = delete;
  KeyboardLayout& operator=(const KeyboardLayout&) = delete;

  // The layout these names describe; null when they do not compile.
  static std::shared_ptr<const KeyboardLayout> FromNames(const XkbNames& names);
  // The layout in use: the X server's (with its current group) when the
  // program has a display; else the one XKB_DEFAULT_LAYOUT names; else the
  // system's keyboard configuration; else a US keyboard. Null only when no
  // keyboard description can be compiled at all.
  static std::shared_ptr<const KeyboardLayout> FromSystem(
      const std::filesystem::path& keyboardConfig = kSystemKeyboardConfig);

  // The character the key (Linux input code) gives with no modifier down;
  // a dead key gives its spacing accent. 0 for a key without a character.
  char32_t UnshiftedCharacter(unsigned evdev) const;
  // Where the layout came from, for messages: "X server", "de", ...
  const std::string& Source() const { return source_; }

 private:
  struct Keymap;
  KeyboardLayout(std::unique_ptr<Keymap> keymap, unsigned group, std::string source);
  static std::shared_ptr<const KeyboardLayout> FromXServer();

  std::unique_ptr<Keymap> keymap_;
  unsigned group_;
  std::string source_;
};

// The layout the names use: read from the system once per run, or after
// ReloadKeyboardLayout (the user may switch layouts while the program runs).
std::shared_ptr<const KeyboardLayout> CurrentKeyboardLayout();
void ReloadKeyboardLayout();

}  // namespace keycapture

// The name of a virtual-key code (0 to 255) on the current layout.
QString KeyCodeToName(int keyCode);
// The same on a given layout; without one, character keys are named as on
// a US keyboard.
QString KeyCodeToName(int keyCode, const keycapture::KeyboardLayout* layout);

}  // namespace qm27
