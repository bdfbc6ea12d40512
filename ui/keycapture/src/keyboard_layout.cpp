// The keyboard layout through libxkbcommon; the X server's keymap through
// its X11 extension, on a short connection of our own.
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "qm27/keycapture/key_names.h"
#include "qm27/keycapture/virtual_keys.h"

namespace qm27::keycapture {

// Holds the one keymap reference taken when the layout was compiled and drops it with the layout.
struct KeyboardLayout::Keymap {
  xkb_keymap* keymap = nullptr;
  ~Keymap() { xkb_keymap_unref(keymap); }
};

namespace {

// These deleters let the unique pointers release the context and the X connection on every early
// return below.
struct ContextDeleter {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;

struct ConnectionDeleter {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

Context NewContext() { return Context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)); }

const char* NullIfEmpty(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// Dead keys give no character of their own; they are shown by their accent.
char32_t DeadKeyAccent(xkb_keysym_t sym) {
  // xkb_keysym_to_utf32 gives 0 for dead keys, so UnshiftedCharacter falls back to this table:
  // dead_circumflex is named "^", and a dead key not listed keeps 0 and gets an empty name.
  switch (sym) {
    case XKB_KEY_dead_grave: return U'`';
    case XKB_KEY_dead_acute: return U'\u00B4';
    case XKB_KEY_dead_circumflex: return U'^';
    case XKB_KEY_dead_tilde: return U'~';
    case XKB_KEY_dead_macron: return U'\u00AF';
    case XKB_KEY_dead_breve: return U'\u02D8';
    case XKB_KEY_dead_abovedot: return U'\u02D9';
    case XKB_KEY_dead_diaeresis: return U'\u00A8';
    case XKB_KEY_dead_abovering: return U'\u00B0';
    case XKB_KEY_dead_doubleacute: return U'\u02DD';
    case XKB_KEY_dead_caron: return U'\u02C7';
    case XKB_KEY_dead_cedilla: return U'\u00B8';
    case XKB_KEY_dead_ogonek: return U'\u02DB';
    default: return 0;
  }
}

// Strips one pair of matching outer quotes: "de" in double quotes gives de, while a value that
// opens with one quote kind and closes with the other is kept as written.
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Carriage returns count as blanks so that files with CRLF line ends parse; an all-blank string
// gives the empty string.
std::string Trimmed(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(" \t\r");
  return std::string(s.substr(begin, end - begin + 1));
}

}  // namespace

// Reads shell-style KEY=value lines, skipping blank lines, comments and lines without '='. Keys
// are trimmed, so "XKBLAYOUT = de" counts; a later line for the same key wins, and other keys are
// ignored. Without a layout the result is empty, even when other fields were set.
std::optional<XkbNames> ParseKeyboardConfig(std::string_view text) {
  XkbNames names;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trimmed(std::string_view(trimmed).substr(0, equals));
    const std::string value = Unquoted(Trimmed(std::string_view(trimmed).substr(equals + 1)));
    if (key == "XKBMODEL") names.model = value;
    if (key == "XKBLAYOUT") names.layout = value;
    if (key == "XKBVARIANT") names.variant = value;
    if (key == "XKBOPTIONS") names.options = value;
  }
  if (names.layout.empty()) return std::nullopt;
  return names;
}

KeyboardLayout::KeyboardLayout(std::unique_ptr<Keymap> keymap, unsigned group, std::string source)
    : keymap_(std::move(keymap)), group_(group), source_(std::move(source)) {}

KeyboardLayout::~KeyboardLayout() = default;

// The layout starts on group 0. Its source is the layout name with the variant in brackets: layout
// de with variant nodeadkeys reads "de(nodeadkeys)".
std::shared_ptr<const KeyboardLayout> KeyboardLayout::FromNames(const XkbNames& names) {
  Context context = NewContext();
  if (!context) return nullptr;
  // Empty fields are left to libxkbcommon, which reads XKB_DEFAULT_* and
  // then its own defaults.
  const xkb_rule_names rules{nullptr, NullIfEmpty(names.model), NullIfEmpty(names.layout),
                             NullIfEmpty(names.variant), NullIfEmpty(names.options)};
  auto keymap = std::make_unique<Keymap>();
  keymap->keymap = xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap->keymap) return nullptr;
  std::string source = names.layout.empty() ? "default" : names.layout;
  if (!names.variant.empty()) source += "(" + names.variant + ")";
  return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::move(keymap), 0, std::move(source)));
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::FromSystem(
    const std::filesystem::path& keyboardConfig) {
  if (auto server = FromXServer()) return server;
  const char* envLayout = std::getenv("XKB_DEFAULT_LAYOUT");
  // When XKB_DEFAULT_LAYOUT is set, the configuration file is skipped so that the compile from
  // empty names below picks up the variable. A missing or unreadable file gives empty text and
  // therefore no names.
  if (!(envLayout && *envLayout)) {
    std::ifstream in(keyboardConfig);
    std::stringstream text;
    text << in.rdbuf();
    if (auto names = ParseKeyboardConfig(text.str()))
      if (auto layout = FromNames(*names)) return layout;
  }
  if (auto layout = FromNames({})) return layout;
  // Reached only when even the defaults do not compile.
  return FromNames({.layout = "us"});
}

char32_t KeyboardLayout::UnshiftedCharacter(unsigned evdev) const {
  // X key codes are input codes plus 8, and level 0 is the key with no modifier. A group past the
  // key's own layouts falls back to the first: with group 1 on "us,de", a key defined only once
  // reads its first layout. Only the first symbol of the level is used.
  const xkb_keycode_t keycode = evdev + kXKeycodeOffset;
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_->keymap, keycode);
  if (layouts == 0) return 0;
  const xkb_layout_index_t layout = group_ < layouts ? group_ : 0;
  const xkb_keysym_t* syms = nullptr;
  if (xkb_keymap_key_get_syms_by_level(keymap_->keymap, keycode, layout, 0, &syms) < 1) return 0;
  if (char32_t c = xkb_keysym_to_utf32(syms[0])) return c;
  return DeadKeyAccent(syms[0]);
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::FromXServer() {
  const char* display = std::getenv("DISPLAY");
  // xcb_connect opens the display that DISPLAY names and reports failure through
  // xcb_connection_has_error. The connection is closed on every return, after the keymap and group
  // have been read.
  if (!(display && *display)) return nullptr;
  std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get())) return nullptr;
  if (!xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                   XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                   nullptr, nullptr, nullptr, nullptr))
    return nullptr;
  const int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
  if (device < 0) return nullptr;
  Context context = NewContext();
  if (!context) return nullptr;
  auto keymap = std::make_unique<Keymap>();
  keymap->keymap =
      xkb_x11_keymap_new_from_device(context.get(), connection.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap->keymap) return nullptr;
  // The group is the server's effective layout at this moment, or 0 if its state cannot be read; a
  // later switch is seen only after ReloadKeyboardLayout.
  unsigned group = 0;
  if (xkb_state* state = xkb_x11_state_new_from_device(keymap->keymap, connection.get(), device)) {
    group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_unref(state);
  }
  return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::move(keymap), group, "X server"));
}

namespace {

std::mutex& CurrentLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const KeyboardLayout>& CurrentSlot() {
  static std::shared_ptr<const KeyboardLayout> current;
  return current;
}

// Kept apart from the slot so that a null layout is remembered too, and FromSystem is not retried
// on every call.
bool& CurrentRead() {
  static bool read = false;
  return read;
}

}  // namespace

// Compiles under the lock, so callers racing on the first call compile only once; the returned
// pointer keeps its layout alive even across a reload.
std::shared_ptr<const KeyboardLayout> CurrentKeyboardLayout() {
  std::lock_guard guard(CurrentLock());
  if (!CurrentRead()) {
    CurrentSlot() = KeyboardLayout::FromSystem();
    CurrentRead() = true;
  }
  return CurrentSlot();
}

// Only forgets the layout: the next CurrentKeyboardLayout compiles afresh, and holders of the old
// pointer keep using it.
void ReloadKeyboardLayout() {
  std::lock_guard guard(CurrentLock());
  CurrentRead() = false;
  CurrentSlot().reset();
}

}  // namespace qm27::keycapture
