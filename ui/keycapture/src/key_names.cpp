/*
 * Names a virtual-key code in two steps. FixedNameOf answers first for keys whose name never
 * depends on the layout, including the empty name of 0xFF. Only when it has no answer is the
 * character asked for: from the given layout, by the key's Linux input code, or from the US table
 * when no layout is given. A character that is not printable, or a code no key has, gives the
 * empty name.
 */
#include "qm27/keycapture/key_names.h"

#include <QChar>

#include <array>
#include <cstdint>

#include "qm27/keycapture/virtual_keys.h"

namespace qm27 {
namespace {

using namespace keycapture;

struct FixedName {
  uint8_t vk;
  const char* name;
};

// A code listed here is named by its entry even where a layout would give the key a character; a
// few codes without constants are named by number.
constexpr FixedName kFixedNames[] = {
    {kVkLButton, "LButton"},   {kVkRButton, "RButton"}, {kVkMButton, "MButton"},    {kVkBack, "Backspace"},
    {kVkTab, "Tab"},           {kVkClear, "Clr"},       {kVkReturn, "Enter"},       {kVkShift, "Shift"},
    {kVkControl, "Ctrl"},      {kVkMenu, "Alt"},        {kVkPause, "Pause"},        {kVkCapital, "CapsLock"},
    {kVkEscape, "Esc"},        {kVkSpace, "Space"},     {kVkPrior, "PageUp"},       {kVkNext, "PageDown"},
    {kVkEnd, "End"},           {kVkHome, "Home"},       {kVkLeft, "Left"},          {kVkUp, "Up"},
    {kVkRight, "Right"},       {kVkDown, "Down"},       {0x29, "Select"},           {0x2A, "Print"},
    {0x2B, "Enter"},  // the Execute key shares Enter's name
    {kVkSnapshot, "Snapshot"}, {kVkInsert, "Insert"},   {kVkDelete, "Delete"},      {kVkHelp, "Help"},
    {kVkLWin, "LWin"},         {kVkRWin, "RWin"},       {kVkApps, "App"},           {kVkMultiply, "(*)"},
    {kVkAdd, "(+)"},           {kVkSeparator, "\\"},    {kVkSubtract, "(-)"},       {kVkDecimal, "(.)"},
    {kVkDivide, "(/)"},        {kVkNumLock, "Numlock"}, {kVkScroll, "Scroll Lock"}, {kVkLShift, "LShift"},
    {kVkRShift, "RShift"},     {kVkLControl, "LCtrl"},  {kVkRControl, "RCtrl"},     {kVkLMenu, "LAlt"},
    {kVkRMenu, "RAlt"},
};

// An engaged empty QString for 0xFF stops the lookup, while nullopt sends the caller on to the
// character. F keys count from 0x70: 0x74 gives "F5" (0x74 - 0x70 + 1).
std::optional<QString> FixedNameOf(uint8_t vk) {
  for (const FixedName& fixed : kFixedNames)
    if (fixed.vk == vk) return QString::fromLatin1(fixed.name);
  if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) return QStringLiteral("(%1)").arg(vk - kVkNumpad0);
  // F1 to F24: the keys past F12 exist on some keyboards and are named alike.
  if (vk >= kVkF1 && vk <= kVkF1 + 23) return QStringLiteral("F%1").arg(vk - kVkF1 + 1);
  if (vk == kVkNone) return QString();
  return std::nullopt;
}

// The unshifted characters of a US keyboard, for when no layout compiles.
char32_t UsCharacter(uint8_t vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  switch (vk) {
    case kVkOem1: return U';';
    case kVkOemPlus: return U'=';
    case kVkOemComma: return U',';
    case kVkOemMinus: return U'-';
    case kVkOemPeriod: return U'.';
    case kVkOem2: return U'/';
    case kVkOem3: return U'`';
    case kVkOem4: return U'[';
    case kVkOem5: return U'\\';
    case kVkOem6: return U']';
    case kVkOem7: return U'\'';
    case kVkOem102: return U'<';
    case kVkAbntC1: return U'/';
    default: return 0;
  }
}

bool Printable(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c < 0xA0); }

}  // namespace

QString KeyCodeToName(int keyCode) { return KeyCodeToName(keyCode, CurrentKeyboardLayout().get()); }

QString KeyCodeToName(int keyCode, const KeyboardLayout* layout) {
  if (keyCode < 0 || keyCode > 0xFF) return QString();
  const auto vk = static_cast<uint8_t>(keyCode);
  if (std::optional<QString> fixed = FixedNameOf(vk)) return *fixed;
  char32_t c = 0;
  if (layout) {
    // 0x59 on a German layout: its input code is 21, its unshifted character 'z', so the name is
    // "Z". A code with no place gives input code 0, so c stays 0 and the name is empty.
    if (unsigned evdev = EvdevFromVirtualKey(vk)) c = layout->UnshiftedCharacter(evdev);
  } else {
    c = UsCharacter(vk);
  }
  if (!Printable(c)) return QString();
  // The simple (one-character) upper case: "ß" stays one character.
  const char32_t upper = QChar::toUpper(c);
  return QString::fromUcs4(&upper, 1);
}

}  // namespace qm27
