// Virtual-key codes: the one-byte key numbers that captured keys, shortcuts
// and macro events carry (the desktop-neutral numbering the mouse's key
// tables are written in), and where each key sits on a PC keyboard.
//
// A key's code follows its place on the keyboard, not the character the
// current layout gives it: the key right of T is 0x59 ("Y" on a US layout)
// on every layout, and its name comes from the layout (it reads "Z" on a
// German one). The mouse sends keys by their place too, so what the user
// presses is what the mouse plays back, whatever the layout.
//
// Header-only and without state: the capture library and the key names use
// the same table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm27::keycapture {

// Codes with a meaning of their own (letters and digits are their ASCII
// upper-case character, 'A' = 0x41, '0' = 0x30).
inline constexpr uint8_t kVkLButton = 0x01;
inline constexpr uint8_t kVkRButton = 0x02;
inline constexpr uint8_t kVkCancel = 0x03;
inline constexpr uint8_t kVkMButton = 0x04;
inline constexpr uint8_t kVkBack = 0x08;
inline constexpr uint8_t kVkTab = 0x09;
inline constexpr uint8_t kVkClear = 0x0C;
inline constexpr uint8_t kVkReturn = 0x0D;
inline constexpr uint8_t kVkShift = 0x10;
inline constexpr uint8_t kVkControl = 0x11;
inline constexpr uint8_t kVkMenu = 0x12;  // Alt
inline constexpr uint8_t kVkPause = 0x13;
inline constexpr uint8_t kVkCapital = 0x14;
inline constexpr uint8_t kVkEscape = 0x1B;
inline constexpr uint8_t kVkSpace = 0x20;
inline constexpr uint8_t kVkPrior = 0x21;
inline constexpr uint8_t kVkNext = 0x22;
inline constexpr uint8_t kVkEnd = 0x23;
inline constexpr uint8_t kVkHome = 0x24;
inline constexpr uint8_t kVkLeft = 0x25;
inline constexpr uint8_t kVkUp = 0x26;
inline constexpr uint8_t kVkRight = 0x27;
inline constexpr uint8_t kVkDown = 0x28;
inline constexpr uint8_t kVkSnapshot = 0x2C;
inline constexpr uint8_t kVkInsert = 0x2D;
inline constexpr uint8_t kVkDelete = 0x2E;
inline constexpr uint8_t kVkHelp = 0x2F;
inline constexpr uint8_t kVkLWin = 0x5B;
inline constexpr uint8_t kVkRWin = 0x5C;
inline constexpr uint8_t kVkApps = 0x5D;
inline constexpr uint8_t kVkSleep = 0x5F;
inline constexpr uint8_t kVkNumpad0 = 0x60;  // to 0x69 for 9
inline constexpr uint8_t kVkMultiply = 0x6A;
inline constexpr uint8_t kVkAdd = 0x6B;
inline constexpr uint8_t kVkSeparator = 0x6C;
inline constexpr uint8_t kVkSubtract = 0x6D;
inline constexpr uint8_t kVkDecimal = 0x6E;
inline constexpr uint8_t kVkDivide = 0x6F;
inline constexpr uint8_t kVkF1 = 0x70;  // to 0x87 for F24
inline constexpr uint8_t kVkNumLock = 0x90;
inline constexpr uint8_t kVkScroll = 0x91;
inline constexpr uint8_t kVkLShift = 0xA0;
inline constexpr uint8_t kVkRShift = 0xA1;
inline constexpr uint8_t kVkLControl = 0xA2;
inline constexpr uint8_t kVkRControl = 0xA3;
inline constexpr uint8_t kVkLMenu = 0xA4;
inline constexpr uint8_t kVkRMenu = 0xA5;
inline constexpr uint8_t kVkBrowserBack = 0xA6;
inline constexpr uint8_t kVkBrowserForward = 0xA7;
inline constexpr uint8_t kVkBrowserRefresh = 0xA8;
inline constexpr uint8_t kVkBrowserStop = 0xA9;
inline constexpr uint8_t kVkBrowserSearch = 0xAA;
inline constexpr uint8_t kVkBrowserFavorites = 0xAB;
inline constexpr uint8_t kVkBrowserHome = 0xAC;
inline constexpr uint8_t kVkVolumeMute = 0xAD;
inline constexpr uint8_t kVkVolumeDown = 0xAE;
inline constexpr uint8_t kVkVolumeUp = 0xAF;
inline constexpr uint8_t kVkMediaNextTrack = 0xB0;
inline constexpr uint8_t kVkMediaPrevTrack = 0xB1;
inline constexpr uint8_t kVkMediaStop = 0xB2;
inline constexpr uint8_t kVkMediaPlayPause = 0xB3;
inline constexpr uint8_t kVkLaunchMail = 0xB4;
inline constexpr uint8_t kVkLaunchMediaSelect = 0xB5;
inline constexpr uint8_t kVkLaunchApp1 = 0xB6;
inline constexpr uint8_t kVkLaunchApp2 = 0xB7;
inline constexpr uint8_t kVkOem1 = 0xBA;       // US ";"
inline constexpr uint8_t kVkOemPlus = 0xBB;    // US "="
inline constexpr uint8_t kVkOemComma = 0xBC;   // ","
inline constexpr uint8_t kVkOemMinus = 0xBD;   // US "-"
inline constexpr uint8_t kVkOemPeriod = 0xBE;  // "."
inline constexpr uint8_t kVkOem2 = 0xBF;       // US "/"
inline constexpr uint8_t kVkOem3 = 0xC0;       // US "`"
inline constexpr uint8_t kVkAbntC1 = 0xC1;     // Brazilian "/" beside right Shift
inline constexpr uint8_t kVkOem4 = 0xDB;       // US "["
inline constexpr uint8_t kVkOem5 = 0xDC;       // US "\"
inline constexpr uint8_t kVkOem6 = 0xDD;       // US "]"
inline constexpr uint8_t kVkOem7 = 0xDE;       // US "'"
inline constexpr uint8_t kVkOem102 = 0xE2;     // the extra key beside left Shift of 105-key keyboards
inline constexpr uint8_t kVkNone = 0xFF;       // no key

// Linux input key codes (evdev); an X or Wayland key code is this plus 8.
inline constexpr unsigned kXKeycodeOffset = 8;

struct KeyPlace {
  uint16_t evdev;  // the key's Linux input code
  uint8_t vk;      // its virtual-key code
};

// Every key the program knows by its place, in Linux input code order.
inline constexpr std::array kKeyPlaces = {
    KeyPlace{1, kVkEscape},
    KeyPlace{2, '1'},
    KeyPlace{3, '2'},
    KeyPlace{4, '3'},
    KeyPlace{5, '4'},
    KeyPlace{6, '5'},
    KeyPlace{7, '6'},
    KeyPlace{8, '7'},
    KeyPlace{9, '8'},
    KeyPlace{10, '9'},
    KeyPlace{11, '0'},
    KeyPlace{12, kVkOemMinus},
    KeyPlace{13, kVkOemPlus},
    KeyPlace{14, kVkBack},
    KeyPlace{15, kVkTab},
    KeyPlace{16, 'Q'},
    KeyPlace{17, 'W'},
    KeyPlace{18, 'E'},
    KeyPlace{19, 'R'},
    KeyPlace{20, 'T'},
    KeyPlace{21, 'Y'},
    KeyPlace{22, 'U'},
    KeyPlace{23, 'I'},
    KeyPlace{24, 'O'},
    KeyPlace{25, 'P'},
    KeyPlace{26, kVkOem4},
    KeyPlace{27, kVkOem6},
    KeyPlace{28, kVkReturn},
    KeyPlace{29, kVkLControl},
    KeyPlace{30, 'A'},
    KeyPlace{31, 'S'},
    KeyPlace{32, 'D'},
    KeyPlace{33, 'F'},
    KeyPlace{34, 'G'},
    KeyPlace{35, 'H'},
    KeyPlace{36, 'J'},
    KeyPlace{37, 'K'},
    KeyPlace{38, 'L'},
    KeyPlace{39, kVkOem1},
    KeyPlace{40, kVkOem7},
    KeyPlace{41, kVkOem3},
    KeyPlace{42, kVkLShift},
    KeyPlace{43, kVkOem5},
    KeyPlace{44, 'Z'},
    KeyPlace{45, 'X'},
    KeyPlace{46, 'C'},
    KeyPlace{47, 'V'},
    KeyPlace{48, 'B'},
    KeyPlace{49, 'N'},
    KeyPlace{50, 'M'},
    KeyPlace{51, kVkOemComma},
    KeyPlace{52, kVkOemPeriod},
    KeyPlace{53, kVkOem2},
    KeyPlace{54, kVkRShift},
    KeyPlace{55, kVkMultiply},
    KeyPlace{56, kVkLMenu},
    KeyPlace{57, kVkSpace},
    KeyPlace{58, kVkCapital},
    KeyPlace{59, kVkF1},
    KeyPlace{60, kVkF1 + 1},
    KeyPlace{61, kVkF1 + 2},
    KeyPlace{62, kVkF1 + 3},
    KeyPlace{63, kVkF1 + 4},
    KeyPlace{64, kVkF1 + 5},
    KeyPlace{65, kVkF1 + 6},
    KeyPlace{66, kVkF1 + 7},
    KeyPlace{67, kVkF1 + 8},
    KeyPlace{68, kVkF1 + 9},
    KeyPlace{69, kVkNumLock},
    KeyPlace{70, kVkScroll},
    KeyPlace{71, kVkNumpad0 + 7},
    KeyPlace{72, kVkNumpad0 + 8},
    KeyPlace{73, kVkNumpad0 + 9},
    KeyPlace{74, kVkSubtract},
    KeyPlace{75, kVkNumpad0 + 4},
    KeyPlace{76, kVkNumpad0 + 5},
    KeyPlace{77, kVkNumpad0 + 6},
    KeyPlace{78, kVkAdd},
    KeyPlace{79, kVkNumpad0 + 1},
    KeyPlace{80, kVkNumpad0 + 2},
    KeyPlace{81, kVkNumpad0 + 3},
    KeyPlace{82, kVkNumpad0},
    KeyPlace{83, kVkDecimal},
    KeyPlace{86, kVkOem102},
    KeyPlace{87, kVkF1 + 10},
    KeyPlace{88, kVkF1 + 11},
    KeyPlace{89, kVkAbntC1},
    KeyPlace{96, kVkReturn},  // keypad Enter
    KeyPlace{97, kVkRControl},
    KeyPlace{98, kVkDivide},
    KeyPlace{99, kVkSnapshot},  // Print Screen / SysRq
    KeyPlace{100, kVkRMenu},    // right Alt, AltGr
    KeyPlace{102, kVkHome},
    KeyPlace{103, kVkUp},
    KeyPlace{104, kVkPrior},
    KeyPlace{105, kVkLeft},
    KeyPlace{106, kVkRight},
    KeyPlace{107, kVkEnd},
    KeyPlace{108, kVkDown},
    KeyPlace{109, kVkNext},
    KeyPlace{110, kVkInsert},
    KeyPlace{111, kVkDelete},
    KeyPlace{113, kVkVolumeMute},
    KeyPlace{114, kVkVolumeDown},
    KeyPlace{115, kVkVolumeUp},
    KeyPlace{119, kVkPause},
    KeyPlace{121, kVkSeparator},  // keypad comma
    KeyPlace{125, kVkLWin},
    KeyPlace{126, kVkRWin},
    KeyPlace{127, kVkApps},  // the menu key
    KeyPlace{128, kVkBrowserStop},
    KeyPlace{138, kVkHelp},
    KeyPlace{140, kVkLaunchApp2},  // calculator
    KeyPlace{142, kVkSleep},
    KeyPlace{155, kVkLaunchMail},
    KeyPlace{156, kVkBrowserFavorites},
    KeyPlace{157, kVkLaunchApp1},  // computer
    KeyPlace{158, kVkBrowserBack},
    KeyPlace{159, kVkBrowserForward},
    KeyPlace{163, kVkMediaNextTrack},
    KeyPlace{164, kVkMediaPlayPause},
    KeyPlace{165, kVkMediaPrevTrack},
    KeyPlace{166, kVkMediaStop},
    KeyPlace{172, kVkBrowserHome},
    KeyPlace{173, kVkBrowserRefresh},
    KeyPlace{183, kVkF1 + 12},  // F13 to F24
    KeyPlace{184, kVkF1 + 13},
    KeyPlace{185, kVkF1 + 14},
    KeyPlace{186, kVkF1 + 15},
    KeyPlace{187, kVkF1 + 16},
    KeyPlace{188, kVkF1 + 17},
    KeyPlace{189, kVkF1 + 18},
    KeyPlace{190, kVkF1 + 19},
    KeyPlace{191, kVkF1 + 20},
    KeyPlace{192, kVkF1 + 21},
    KeyPlace{193, kVkF1 + 22},
    KeyPlace{194, kVkF1 + 23},
    KeyPlace{217, kVkBrowserSearch},
    KeyPlace{226, kVkLaunchMediaSelect},
};

// One place per key: the codes ascend strictly, so none is listed twice.
constexpr bool PlacesAscend() {
  for (size_t i = 1; i < kKeyPlaces.size(); ++i)
    if (kKeyPlaces[i - 1].evdev >= kKeyPlaces[i].evdev) return false;
  return true;
}
static_assert(PlacesAscend());

// The virtual-key code of the key with this Linux input code; 0 for a key
// the table does not hold.
constexpr uint8_t VirtualKeyFromEvdev(unsigned evdev) {
  for (const KeyPlace& place : kKeyPlaces)
    if (place.evdev == evdev) return place.vk;
  return 0;
}

// The virtual-key code of an X (or Wayland) key code; 0 for none.
constexpr uint8_t VirtualKeyFromXKeycode(unsigned xKeycode) {
  return xKeycode > kXKeycodeOffset ? VirtualKeyFromEvdev(xKeycode - kXKeycodeOffset) : 0;
}

// The Linux input code of the main key with this virtual-key code (Enter
// gives the main Enter, not the keypad's); 0 for a code no key has.
constexpr unsigned EvdevFromVirtualKey(uint8_t vk) {
  if (vk == 0) return 0;
  for (const KeyPlace& place : kKeyPlaces)
    if (place.vk == vk) return place.evdev;
  return 0;
}

// X key symbols of the modifier keys, which tell left from right when a key
// event carries its symbol but not its key code.
struct ModifierSymbol {
  uint32_t keysym;
  uint8_t vk;
};

inline constexpr std::array kModifierSymbols = {
    ModifierSymbol{0xFFE1, kVkLShift},    // Shift_L
    ModifierSymbol{0xFFE2, kVkRShift},    // Shift_R
    ModifierSymbol{0xFFE3, kVkLControl},  // Control_L
    ModifierSymbol{0xFFE4, kVkRControl},  // Control_R
    ModifierSymbol{0xFFE7, kVkLWin},      // Meta_L
    ModifierSymbol{0xFFE8, kVkRWin},      // Meta_R
    ModifierSymbol{0xFFE9, kVkLMenu},     // Alt_L
    ModifierSymbol{0xFFEA, kVkRMenu},     // Alt_R
    ModifierSymbol{0xFFEB, kVkLWin},      // Super_L
    ModifierSymbol{0xFFEC, kVkRWin},      // Super_R
    ModifierSymbol{0xFE03, kVkRMenu},     // ISO_Level3_Shift (AltGr)
};

// The virtual-key code of a modifier key's X symbol; 0 for other symbols.
constexpr uint8_t VirtualKeyFromModifierSymbol(uint32_t keysym) {
  for (const ModifierSymbol& m : kModifierSymbols)
    if (m.keysym == keysym) return m.vk;
  return 0;
}

}  // namespace qm27::keycapture
