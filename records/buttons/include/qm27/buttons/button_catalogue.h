// The button function catalogue: the per-button assignment record of a
// profile, the function identifiers and their key names, and the two-byte
// button codes the mouse receives for each function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "qm27/bytes/record.h"

namespace qm27 {

inline constexpr int kButtonCount = 9;
inline constexpr size_t kProgramPathUnits = 260;

#pragma pack(push, 1)
struct ButtonAssignment {
  uint8_t reserved;           // written as 0, never read
  uint8_t major;              // MajorFunction
  uint8_t minor;              // sub-menu entry for majors 1-5, else 0
  uint8_t macroIndex;         // major 1: minor - 2
  uint8_t shortcutModifiers;  // bit 0 Ctrl, 1 Shift, 2 Alt, 3 Win; bit 7: send without modifiers
  uint8_t shortcutKey;        // virtual-key code, 0xFF = none
  Utf16Text<kProgramPathUnits> programPath;
};
#pragma pack(pop)

static_assert(sizeof(ButtonAssignment) == 526 && alignof(ButtonAssignment) == 1);
static_assert(offsetof(ButtonAssignment, reserved) == 0);
static_assert(offsetof(ButtonAssignment, major) == 1);
static_assert(offsetof(ButtonAssignment, minor) == 2);
static_assert(offsetof(ButtonAssignment, macroIndex) == 3);
static_assert(offsetof(ButtonAssignment, shortcutModifiers) == 4);
static_assert(offsetof(ButtonAssignment, shortcutKey) == 5);
static_assert(offsetof(ButtonAssignment, programPath) == 6);

// Major functions; the value is also the main menu entry's identifier.
enum MajorFunction : uint8_t {
  kMajorMacro = 1,
  kMajorMedia = 2,
  kMajorConfigFile = 3,
  kMajorDpi = 4,
  kMajorWindows = 5,
  kMajorLeftButton = 6,
  kMajorRightButton = 7,
  kMajorMiddleButton = 8,
  kMajorLeftDoubleClick = 9,
  kMajorShortcut = 10,
  kMajorOff = 11,
  kMajorForwardButton = 12,
  kMajorBackwardButton = 13,
  kMajorScrollUp = 14,
  kMajorScrollDown = 15,
  kMajorScrollLeft = 16,
  kMajorScrollRight = 17,
  kMajorRunProgram = 18,
  kMajorFireKey = 19,
  kMajorCombinationKey = 20,
  kMajorWinKey = 21,
  kMajorShowDriver = 22,
};
inline constexpr int kFirstMajor = kMajorMacro;
inline constexpr int kLastMajor = kMajorShowDriver;

// Minor functions of the media, profile, DPI and Windows sub-menus; unique
// across the four. The value is the sub-menu entry's identifier.
enum MinorFunction : uint8_t {
  kMinorMacroManager = 1,  // action of the macro sub-menu, never stored
  kMinorMediaOpenPlayer = 2,
  kMinorMediaPrevious = 3,
  kMinorMediaNext = 4,
  kMinorMediaPlayPause = 5,
  kMinorMediaStop = 6,
  kMinorMediaMute = 7,
  kMinorMediaVolumeUp = 8,
  kMinorMediaVolumeDown = 9,
  kMinorProfileCycle = 10,
  kMinorProfileNext = 11,
  kMinorProfilePrevious = 12,
  kMinorDpiCycle = 13,
  kMinorDpiPlus = 14,
  kMinorDpiMinus = 15,
  kMinorWindowsCalculator = 16,
  kMinorWindowsEmail = 17,
  kMinorBrowserFavorites = 18,
  kMinorBrowserForward = 19,
  kMinorBrowserBack = 20,
  kMinorBrowserStop = 21,
  kMinorWindowsMyComputer = 22,
  kMinorBrowserRefresh = 23,
  kMinorBrowserHomepage = 24,
  kMinorBrowserFind = 25,
};
// Macro entries of the macro sub-menu: identifier = macro index + 2.
inline constexpr int kFirstMacroMinor = 2;
inline constexpr int kMaxMacroMinor = 41;

// Language keys that belong to the catalogue but name no stored function.
inline constexpr std::string_view kMacroManagerKey = "MINOR_FUN_MACRO_MANAGER";
inline constexpr std::string_view kMacroItemKey = "MINOR_FUN_MACRO_ITEM";  // base of new macro names

struct MajorFunctionInfo {
  uint8_t major;
  std::string_view keyName;
  bool hasSubMenu;
  bool carriedOutByTool;
};

struct MinorFunctionInfo {
  uint8_t major;
  uint8_t minor;
  std::string_view keyName;
};

// All 22 majors in menu order, and the 24 minors of sub-menus 2-5 in code order.
std::span<const MajorFunctionInfo> MajorFunctions();
std::span<const MinorFunctionInfo> MinorFunctions();

// nullptr when the code is not in the catalogue.
const MajorFunctionInfo* FindMajor(uint8_t major);
const MinorFunctionInfo* FindMinor(uint8_t major, uint8_t minor);

// Majors 1-5 open a sub-menu.
bool HasSubMenu(uint8_t major);
// Majors the mouse reports to the tool, which carries them out: 16, 17, 18, 22.
bool IsCarriedOutByTool(uint8_t major);

// The language key under which a function is shown: the minor's key for the
// sub-menus 2-5, "MINOR_FUN_MACRO_MANAGER" for (1, 1), the major's key for
// majors 6-22. Empty for a macro (shown under the macro's own name) and for
// pairs that are not in the catalogue.
std::string_view FunctionKeyName(uint8_t major, uint8_t minor);

// Keyboard usage table: virtual key to HID usage, 107 rows, first match wins.
struct KeyUsageRow {
  uint8_t virtualKey;
  uint8_t usage;
  uint8_t code1;  // 0x00 for keys, 0x42 for the three mouse buttons
};
inline constexpr size_t kKeyUsageRowCount = 107;
std::span<const KeyUsageRow, kKeyUsageRowCount> KeyUsageTable();
// The first row of the virtual key, or nullptr when it has none.
const KeyUsageRow* FindKeyUsage(uint8_t virtualKey);
// The HID usage of the virtual key, 0 when it has no row.
uint8_t KeyUsageOf(uint8_t virtualKey);

// The two bytes the mouse receives for a function.
struct ButtonCode {
  uint8_t code0 = 0;
  uint8_t code1 = 0;
  friend bool operator==(const ButtonCode&, const ButtonCode&) = default;
};

struct ButtonCodeRow {
  uint8_t major;
  uint8_t minor;
  ButtonCode code;
};
inline constexpr size_t kButtonCodeRowCount = 42;
std::span<const ButtonCodeRow, kButtonCodeRowCount> ButtonCodeTable();

// Button code classes (code1).
inline constexpr uint8_t kCodeMouseButton = 0x42;
inline constexpr uint8_t kCodeWheel = 0x43;
inline constexpr uint8_t kCodeSpecial = 0x4A;
inline constexpr uint8_t kCodeFire = 0x4B;
inline constexpr uint8_t kCodeOff = 0x5F;
inline constexpr uint8_t kCodeSequence = 0x80;  // OR step count

// Bit 7 of shortcutModifiers: the shortcut key goes out without modifiers.
inline constexpr uint8_t kShortcutWithoutModifiers = 0x80;
inline constexpr uint8_t kNoShortcutKey = 0xFF;

// The fixed left double-click sequence: eight two-byte steps.
inline constexpr uint8_t kDoubleClickSequence[16] = {0x81, 0x42, 0x32, 0x44, 0x01, 0x42, 0x32, 0x44,
                                                     0x81, 0x42, 0x32, 0x44, 0x01, 0x42, 0x32, 0x44};

// Majors whose code points into the profile's sequence page and is written by
// the sequence encoder: macro (1) and left double click (9).
bool IsSequenceFunction(uint8_t major);

// The button code of one assignment: off, then shortcut, then the first row of
// ButtonCodeTable (00 00 when no row matches). Returns false and leaves code
// alone for the sequence functions, whose code the sequence encoder writes.
bool ButtonCodeOf(const ButtonAssignment& assignment, ButtonCode& code);

// Fills nine two-byte codes (button 0 first) into a buffer the caller has
// zeroed; the codes of sequence functions are left as they are.
void FillButtonCodes(std::span<const ButtonAssignment, kButtonCount> buttons,
                     std::span<uint8_t, 2 * kButtonCount> codes);

// The factory assignment of button 0-8: all zero except major and minor, and
// shortcutKey 0xFF.
ButtonAssignment FactoryAssignment(int button);

}  // namespace qm27
