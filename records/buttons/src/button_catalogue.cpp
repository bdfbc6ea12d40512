/*
 * Holds the constant tables behind the button catalogue and the lookups over them: the major and
 * minor entries with their language keys, a key usage table built at compile time, the button code
 * rows, and the factory major and minor of the nine buttons. ButtonCodeOf turns one assignment
 * into its two code bytes: shortcuts go through the key usage table, and the other functions go
 * through the code rows. FillButtonCodes applies ButtonCodeOf to all nine buttons. No function
 * keeps state. Majors are found by index; the other tables are searched with linear scans.
 */
#include "qm27/buttons/button_catalogue.h"

#include <array>

namespace qm27 {
namespace {

// FindMajor indexes this array by major minus 1, so the rows must stay in value order with no
// gaps; the static_assert below checks only that there are 22 rows. HasSubMenu does not read the
// hasSubMenu column, but IsCarriedOutByTool does read carriedOutByTool.
constexpr MajorFunctionInfo kMajors[] = {
    {kMajorMacro, "MAJOR_FUN_MACRO", true, false},
    {kMajorMedia, "MAJOR_FUN_MEDIA", true, false},
    {kMajorConfigFile, "MAJOR_FUN_CONFIGFILE", true, false},
    {kMajorDpi, "MAJOR_FUN_DPI", true, false},
    {kMajorWindows, "MAJOR_FUN_WINDOWS", true, false},
    {kMajorLeftButton, "MAJOR_FUN_LEFT_MOUSE_KEY", false, false},
    {kMajorRightButton, "MAJOR_FUN_RIGHT_MOUSE_KEY", false, false},
    {kMajorMiddleButton, "MAJOR_FUN_MIDDLE_MOUSE_KEY", false, false},
    {kMajorLeftDoubleClick, "MAJOR_FUN_LEFT_DOUBLECLICK_MOUSE_KEY", false, false},
    {kMajorShortcut, "MAJOR_FUN_ASSIGN_SHORTCUT", false, false},
    {kMajorOff, "MAJOR_FUN_OFF", false, false},
    {kMajorForwardButton, "MAJOR_FUN_FORWARD_MOUSE_KEY", false, false},
    {kMajorBackwardButton, "MAJOR_FUN_BACKWARD_MOUSE_KEY", false, false},
    {kMajorScrollUp, "MAJOR_FUN_SCROLL_UP", false, false},
    {kMajorScrollDown, "MAJOR_FUN_SCROLL_DOWN", false, false},
    {kMajorScrollLeft, "MAJOR_FUN_SCROLL_LEFT", false, true},
    {kMajorScrollRight, "MAJOR_FUN_SCROLL_RIGHT", false, true},
    {kMajorRunProgram, "MAJOR_FUN_ASSIGN_PROGRAM_TO_EXECUTION", false, true},
    {kMajorFireKey, "MAJOR_FUN_FIRE_KEY", false, false},
    {kMajorCombinationKey, "MAJOR_FUN_COMBINATION_KEY", false, false},
    {kMajorWinKey, "MAJOR_FUN_WIN_KEY", false, false},
    {kMajorShowDriver, "MAJOR_FUN_SHOW_DRIVER", false, true},
};
static_assert(std::size(kMajors) == kLastMajor);

// Macro minors and the manager pair (1, 1) have no row here, so FindMinor returns nullptr for
// them.
constexpr MinorFunctionInfo kMinors[] = {
    {kMajorMedia, kMinorMediaOpenPlayer, "MINOR_FUN_MEDIA_OPEN_PLAYER"},
    {kMajorMedia, kMinorMediaPrevious, "MINOR_FUN_MEDIA_BACKWARD_KEY"},
    {kMajorMedia, kMinorMediaNext, "MINOR_FUN_MEDIA_FORWARD_KEY"},
    {kMajorMedia, kMinorMediaPlayPause, "MINOR_FUN_MEDIA_PLAY_PAUSE"},
    {kMajorMedia, kMinorMediaStop, "MINOR_FUN_MEDIA_STOP"},
    {kMajorMedia, kMinorMediaMute, "MINOR_FUN_MEDIA_MUTE"},
    {kMajorMedia, kMinorMediaVolumeUp, "MINOR_FUN_MEDIA_VOLUME_PLUS"},
    {kMajorMedia, kMinorMediaVolumeDown, "MINOR_FUN_MEDIA_VOLUME_MINUS"},
    {kMajorConfigFile, kMinorProfileCycle, "MINOR_FUN_CONFIGFILE_CIRCLE"},
    {kMajorConfigFile, kMinorProfileNext, "MINOR_FUN_CONFIGFILE_PLUS"},
    {kMajorConfigFile, kMinorProfilePrevious, "MINOR_FUN_CONFIGFILE_MINUS"},
    {kMajorDpi, kMinorDpiCycle, "MINOR_FUN_DPI_CIRCLE"},
    {kMajorDpi, kMinorDpiPlus, "MINOR_FUN_DPI_PLUS"},
    {kMajorDpi, kMinorDpiMinus, "MINOR_FUN_DPI_MINUS"},
    {kMajorWindows, kMinorWindowsCalculator, "MINOR_FUN_WINDOWS_CALC"},
    {kMajorWindows, kMinorWindowsEmail, "MINOR_FUN_WINDOWS_EMAIL"},
    {kMajorWindows, kMinorBrowserFavorites, "MINOR_FUN_WINDOWS_BROWSER_FAVORITES"},
    {kMajorWindows, kMinorBrowserForward, "MINOR_FUN_WINDOWS_BROWSER_FORWARD"},
    {kMajorWindows, kMinorBrowserBack, "MINOR_FUN_WINDOWS_BROWSER_BACKWARED"},
    {kMajorWindows, kMinorBrowserStop, "MINOR_FUN_WINDOWS_BROWSER_STOP"},
    {kMajorWindows, kMinorWindowsMyComputer, "MINOR_FUN_WINDOWS_MYCOMPUTER"},
    {kMajorWindows, kMinorBrowserRefresh, "MINOR_FUN_WINDOWS_BROWSER_REFRESH"},
    {kMajorWindows, kMinorBrowserHomepage, "MINOR_FUN_WINDOWS_BROWSER_HOMEPAGE"},
    {kMajorWindows, kMinorBrowserFind, "MINOR_FUN_WINDOWS_BROWSER_FIND"},
};
static_assert(std::size(kMinors) == 24);

// The add lambda fills the rows in call order, so the order of the calls below is the order in
// which lookups scan the rows.
constexpr std::array<KeyUsageRow, kKeyUsageRowCount> MakeKeyUsageTable() {
  std::array<KeyUsageRow, kKeyUsageRowCount> rows{};
  size_t n = 0;
  auto add = [&](uint8_t vk, uint8_t usage, uint8_t code1 = 0) { rows[n++] = {vk, usage, code1}; };
  // The 26 keys 0x41-0x5A map in step to 0x04-0x1D, e.g. 0x43 to 0x06.
  for (int i = 0; i < 26; ++i) add(static_cast<uint8_t>(0x41 + i), static_cast<uint8_t>(0x04 + i));
  // Keys 0x31-0x39 map to 0x1E-0x26, and 0x30 follows them at 0x27.
  for (int i = 0; i < 9; ++i) add(static_cast<uint8_t>(0x31 + i), static_cast<uint8_t>(0x1E + i));
  add(0x30, 0x27);
  add(0x0D, 0x28);  // Enter
  add(0x1B, 0x29);  // Esc
  add(0x08, 0x2A);  // Backspace
  add(0x09, 0x2B);  // Tab
  add(0x20, 0x2C);  // Space
  add(0xBD, 0x2D);  // -
  add(0xBB, 0x2E);  // =
  add(0xDB, 0x2F);  // [
  add(0xDD, 0x30);  // ]
  add(0xDC, 0x31);  // backslash
  add(0xBA, 0x33);  // ;
  add(0xDE, 0x34);  // '
  add(0xC0, 0x35);  // `
  add(0xBC, 0x36);  // ,
  add(0xBE, 0x37);  // .
  add(0xBF, 0x38);  // /
  add(0x14, 0x39);  // Caps Lock
  // Keys 0x70-0x7B map to 0x3A-0x45.
  for (int i = 0; i < 12; ++i) add(static_cast<uint8_t>(0x70 + i), static_cast<uint8_t>(0x3A + i));
  const uint8_t navigation[] = {0x2C, 0x91, 0x13, 0x2D, 0x24, 0x21, 0x2E, 0x23, 0x22};
  // navigation[i] maps to 0x46 + i, e.g. 0x2D to 0x49.
  for (int i = 0; i < 9; ++i) add(navigation[i], static_cast<uint8_t>(0x46 + i));
  add(0x27, 0x4F);  // Right
  add(0x25, 0x50);  // Left
  add(0x28, 0x51);  // Down
  add(0x26, 0x52);  // Up
  add(0x90, 0x53);  // Num Lock
  add(0x6F, 0x54);  // keypad /
  add(0x6A, 0x55);  // keypad *
  add(0x6D, 0x56);  // keypad -
  add(0x6B, 0x57);  // keypad +
  add(0x0D, 0x58);  // keypad Enter: shadowed by the Enter row above
  // Keys 0x61-0x69 map to 0x59-0x61, and 0x60 follows them at 0x62.
  for (int i = 0; i < 9; ++i) add(static_cast<uint8_t>(0x61 + i), static_cast<uint8_t>(0x59 + i));
  add(0x60, 0x62);  // keypad 0
  add(0x6E, 0x63);  // keypad decimal
  add(0x5D, 0x65);  // Apps
  add(0xA2, 0xE0);  // left Ctrl
  add(0xA0, 0xE1);  // left Shift
  add(0xA4, 0xE2);  // left Alt
  add(0x5B, 0xE3);  // left Win
  add(0xA3, 0xE4);  // right Ctrl
  add(0xA1, 0xE5);  // right Shift
  add(0xA5, 0xE6);  // right Alt
  add(0x5C, 0xE7);  // right Win
  // Only these last three rows set code1; every other row keeps the default 0.
  add(0x01, 0x81, kCodeMouseButton);
  add(0x02, 0x82, kCodeMouseButton);
  add(0x04, 0x84, kCodeMouseButton);
  if (n != kKeyUsageRowCount) throw "key usage table size";  // fails the constant evaluation
  return rows;
}
// Because the table is constexpr, it is built during compilation, so a wrong row count stops the
// build instead of showing up at run time.
constexpr auto kKeyUsageTable = MakeKeyUsageTable();

// ButtonCodeOf scans these rows in order for an exact (major, minor) match, so majors 6-22 match
// only with minor 0. ButtonCodeOf handles majors 1, 9, 10 and 11 before the scan, so it never
// reads their rows.
constexpr ButtonCodeRow kButtonCodeTable[kButtonCodeRowCount] = {
    {kMajorMacro, kMinorMacroManager, {0x00, 0x00}},
    {kMajorMedia, kMinorMediaOpenPlayer, {0x83, 0x21}},
    {kMajorMedia, kMinorMediaPrevious, {0xB6, 0x20}},
    {kMajorMedia, kMinorMediaNext, {0xB5, 0x20}},
    {kMajorMedia, kMinorMediaPlayPause, {0xCD, 0x20}},
    {kMajorMedia, kMinorMediaStop, {0xB7, 0x20}},
    {kMajorMedia, kMinorMediaMute, {0xE2, 0x20}},
    {kMajorMedia, kMinorMediaVolumeUp, {0xE9, 0x20}},
    {kMajorMedia, kMinorMediaVolumeDown, {0xEA, 0x20}},
    {kMajorConfigFile, kMinorProfileCycle, {0x07, 0x4A}},
    {kMajorConfigFile, kMinorProfileNext, {0x05, 0x4A}},
    {kMajorConfigFile, kMinorProfilePrevious, {0x04, 0x4A}},
    {kMajorDpi, kMinorDpiCycle, {0x03, 0x4A}},
    {kMajorDpi, kMinorDpiPlus, {0x01, 0x4A}},
    {kMajorDpi, kMinorDpiMinus, {0x00, 0x4A}},
    {kMajorWindows, kMinorWindowsCalculator, {0x92, 0x21}},
    {kMajorWindows, kMinorWindowsEmail, {0x8A, 0x21}},
    {kMajorWindows, kMinorBrowserFavorites, {0x2A, 0x22}},
    {kMajorWindows, kMinorBrowserForward, {0x25, 0x22}},
    {kMajorWindows, kMinorBrowserBack, {0x24, 0x22}},
    {kMajorWindows, kMinorBrowserStop, {0x26, 0x22}},
    {kMajorWindows, kMinorWindowsMyComputer, {0x94, 0x21}},
    {kMajorWindows, kMinorBrowserRefresh, {0x27, 0x22}},
    {kMajorWindows, kMinorBrowserHomepage, {0x23, 0x22}},
    {kMajorWindows, kMinorBrowserFind, {0x21, 0x22}},
    {kMajorLeftButton, 0, {0x81, 0x42}},
    {kMajorRightButton, 0, {0x82, 0x42}},
    {kMajorMiddleButton, 0, {0x84, 0x42}},
    {kMajorLeftDoubleClick, 0, {0x00, 0x00}},
    {kMajorShortcut, 0, {0x00, 0x00}},
    {kMajorOff, 0, {0x00, 0x5F}},
    {kMajorForwardButton, 0, {0x90, 0x42}},
    {kMajorBackwardButton, 0, {0x88, 0x42}},
    {kMajorScrollUp, 0, {0x01, 0x43}},
    {kMajorScrollDown, 0, {0xFF, 0x43}},
    {kMajorScrollLeft, 0, {0xC0, 0x4A}},
    {kMajorScrollRight, 0, {0xC1, 0x4A}},
    {kMajorRunProgram, 0, {0xC2, 0x4A}},
    {kMajorFireKey, 0, {0x01, 0x4B}},
    {kMajorCombinationKey, 0, {0x00, 0x4B}},
    {kMajorWinKey, 0, {0x00, 0x08}},
    {kMajorShowDriver, 0, {0xC3, 0x4A}},
};

struct FactoryRow {
  uint8_t major;
  uint8_t minor;
};
// The factory major and minor of buttons 0-8, in button order.
constexpr FactoryRow kFactory[kButtonCount] = {
    {kMajorLeftButton, 0},       {kMajorRightButton, 0},    {kMajorMiddleButton, 0},
    {kMajorForwardButton, 0},    {kMajorBackwardButton, 0}, {kMajorDpi, kMinorDpiPlus},
    {kMajorDpi, kMinorDpiMinus}, {kMajorFireKey, 0},        {kMajorConfigFile, kMinorProfileCycle},
};

}  // namespace

// These spans view static tables, so they stay valid for the life of the program.
std::span<const MajorFunctionInfo> MajorFunctions() { return kMajors; }
std::span<const MinorFunctionInfo> MinorFunctions() { return kMinors; }

// Major 9, for example, is row 8; majors 0 and 23 and above give nullptr.
const MajorFunctionInfo* FindMajor(uint8_t major) {
  if (major < kFirstMajor || major > kLastMajor) return nullptr;
  return &kMajors[major - kFirstMajor];
}

// Both parts must match, so a real minor under the wrong major, e.g. (3, 2), gives nullptr.
const MinorFunctionInfo* FindMinor(uint8_t major, uint8_t minor) {
  for (const auto& info : kMinors)
    if (info.major == major && info.minor == minor) return &info;
  return nullptr;
}

// This checks only the value range and ignores the table's hasSubMenu column.
bool HasSubMenu(uint8_t major) { return major >= kMajorMacro && major <= kMajorWindows; }

bool IsCarriedOutByTool(uint8_t major) {
  const MajorFunctionInfo* info = FindMajor(major);
  return info && info->carriedOutByTool;
}

// Macros are checked first: (1, 1) gives the manager key and every other macro minor gives an
// empty key. Majors 2-5 need the exact pair in kMinors. Other majors ignore the minor, so (6, 7)
// still gives the left-button key, and majors outside 1-22 give an empty key.
std::string_view FunctionKeyName(uint8_t major, uint8_t minor) {
  if (major == kMajorMacro) return minor == kMinorMacroManager ? kMacroManagerKey : std::string_view{};
  if (HasSubMenu(major)) {
    const MinorFunctionInfo* info = FindMinor(major, minor);
    return info ? info->keyName : std::string_view{};
  }
  const MajorFunctionInfo* info = FindMajor(major);
  return info ? info->keyName : std::string_view{};
}

std::span<const KeyUsageRow, kKeyUsageRowCount> KeyUsageTable() { return kKeyUsageTable; }

// The scan starts at row 0, so a virtual key with several rows always gets the earliest one.
const KeyUsageRow* FindKeyUsage(uint8_t virtualKey) {
  for (const auto& row : kKeyUsageTable)
    if (row.virtualKey == virtualKey) return &row;
  return nullptr;
}

// A key without a row gives 0, and ButtonCodeOf then sends that 0 as code0 of a shortcut.
uint8_t KeyUsageOf(uint8_t virtualKey) {
  const KeyUsageRow* row = FindKeyUsage(virtualKey);
  return row ? row->usage : 0;
}

std::span<const ButtonCodeRow, kButtonCodeRowCount> ButtonCodeTable() { return kButtonCodeTable; }

// Majors 1 and 9 are the ones for which ButtonCodeOf returns false and FillButtonCodes leaves the
// bytes alone.
bool IsSequenceFunction(uint8_t major) { return major == kMajorMacro || major == kMajorLeftDoubleClick; }

bool ButtonCodeOf(const ButtonAssignment& assignment, ButtonCode& code) {
  // This returns before writing code, so bytes the sequence encoder already placed stay as they
  // are.
  if (IsSequenceFunction(assignment.major)) return false;
  if (assignment.major == kMajorOff) {
    // Off is answered here with code0 0xFF rather than from the table row for major 11.
    code = {0xFF, kCodeOff};
    return true;
  }
  if (assignment.major == kMajorShortcut) {
    // If bit 7 is set, the whole modifier byte becomes 0; otherwise the stored byte goes out as it
    // is. For example, modifiers 0x03 with key 0x41 give {0x04, 0x03}, and modifiers 0x83 with the
    // same key give {0x04, 0x00}.
    uint8_t modifiers = (assignment.shortcutModifiers & kShortcutWithoutModifiers)
                            ? uint8_t{0}
                            : assignment.shortcutModifiers;
    code = {KeyUsageOf(assignment.shortcutKey), modifiers};
    return true;
  }
  // The code is cleared first, so a pair with no row, such as an unknown major or a wrong minor,
  // ends as 00 00 and still returns true.
  code = {};
  for (const auto& row : kButtonCodeTable) {
    if (row.major == assignment.major && row.minor == assignment.minor) {
      code = row.code;
      break;
    }
  }
  return true;
}

void FillButtonCodes(std::span<const ButtonAssignment, kButtonCount> buttons,
                     std::span<uint8_t, 2 * kButtonCount> codes) {
  // Button b writes codes[2b] and codes[2b + 1], e.g. button 3 fills bytes 6 and 7. Skipped
  // buttons leave their two bytes untouched, which is why the caller must zero the buffer.
  for (size_t b = 0; b < kButtonCount; ++b) {
    ButtonCode code;
    if (!ButtonCodeOf(buttons[b], code)) continue;
    codes[2 * b] = code.code0;
    codes[2 * b + 1] = code.code1;
  }
}

ButtonAssignment FactoryAssignment(int button) {
  // The brace initialisation starts the byte fields at 0.
  ButtonAssignment assignment{};
  // A button outside 0-8 keeps major and minor 0; that pair has no code row, so ButtonCodeOf gives
  // it 00 00.
  if (button >= 0 && button < kButtonCount) {
    assignment.major = kFactory[button].major;
    assignment.minor = kFactory[button].minor;
  }
  // This is set for every button, whether or not the button number is in range.
  assignment.shortcutKey = kNoShortcutKey;
  return assignment;
}

}  // namespace qm27
