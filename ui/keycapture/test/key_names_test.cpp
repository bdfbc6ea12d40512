/*
 * Checks how key codes turn into display names. Control keys get fixed names on every layout.
 * Other keys take the character of a compiled keyboard layout (US, German, French, Russian), or US
 * characters when no layout is given. The tests also check the mapping between virtual keys and
 * evdev or X keycodes, and the parsing of the system keyboard configuration text. Finally they
 * cover the order in which FromSystem picks a layout, and show that the process-wide layout behind
 * the one-argument KeyCodeToName stays cached until ReloadKeyboardLayout is called.
 */
#include "qm27/keycapture/key_names.h"

#include <gtest/gtest.h>

#include <fstream>

#include "qm27/fs/testsupport.h"
#include "qm27/keycapture/virtual_keys.h"

namespace qm27 {
namespace {

using keycapture::KeyboardLayout;
using keycapture::XkbNames;
using qm27::testing::ScopedEnv;
using qm27::testing::TempFolder;

// The name is a non-owning pointer, so its text must outlive every ExpectNames call that reads the
// case.
struct NameCase {
  int code;
  const char* name;
};

// Uses EXPECT_TRUE because gtest's ASSERT macros only work in functions returning void; each
// caller then stops with ASSERT_TRUE on a null layout.
std::shared_ptr<const KeyboardLayout> Layout(const char* layout, const char* variant = "") {
  auto compiled = KeyboardLayout::FromNames({.layout = layout, .variant = variant});
  EXPECT_TRUE(compiled) << layout;
  return compiled;
}

// Compares as UTF-8 std::string, so expected names may hold non-ASCII characters; a failure
// reports the label and the code in hex.
void ExpectNames(const KeyboardLayout* layout, const std::vector<NameCase>& cases, const char* what) {
  for (const NameCase& c : cases)
    EXPECT_EQ(KeyCodeToName(c.code, layout).toStdString(), c.name)
        << what << ": code 0x" << std::hex << c.code;
}

// Names that must not depend on the layout; 0x2B also yields "Enter", and 0xFF must yield an empty
// name.
const std::vector<NameCase> kFixedNames = {
    {0x01, "LButton"}, {0x02, "RButton"},     {0x04, "MButton"}, {0x08, "Backspace"},
    {0x09, "Tab"},     {0x0C, "Clr"},         {0x0D, "Enter"},   {0x10, "Shift"},
    {0x11, "Ctrl"},    {0x12, "Alt"},         {0x13, "Pause"},   {0x14, "CapsLock"},
    {0x1B, "Esc"},     {0x20, "Space"},       {0x21, "PageUp"},  {0x22, "PageDown"},
    {0x23, "End"},     {0x24, "Home"},        {0x25, "Left"},    {0x26, "Up"},
    {0x27, "Right"},   {0x28, "Down"},        {0x29, "Select"},  {0x2A, "Print"},
    {0x2B, "Enter"},   {0x2C, "Snapshot"},    {0x2D, "Insert"},  {0x2E, "Delete"},
    {0x2F, "Help"},    {0x5B, "LWin"},        {0x5C, "RWin"},    {0x5D, "App"},
    {0x90, "Numlock"}, {0x91, "Scroll Lock"}, {0x60, "(0)"},     {0x61, "(1)"},
    {0x62, "(2)"},     {0x63, "(3)"},         {0x64, "(4)"},     {0x65, "(5)"},
    {0x66, "(6)"},     {0x67, "(7)"},         {0x68, "(8)"},     {0x69, "(9)"},
    {0x6A, "(*)"},     {0x6B, "(+)"},         {0x6C, "\\"},      {0x6D, "(-)"},
    {0x6E, "(.)"},     {0x6F, "(/)"},         {0x70, "F1"},      {0x71, "F2"},
    {0x72, "F3"},      {0x73, "F4"},          {0x74, "F5"},      {0x75, "F6"},
    {0x76, "F7"},      {0x77, "F8"},          {0x78, "F9"},      {0x79, "F10"},
    {0x7A, "F11"},     {0x7B, "F12"},         {0xA0, "LShift"},  {0xA1, "RShift"},
    {0xA2, "LCtrl"},   {0xA3, "RCtrl"},       {0xA4, "LAlt"},    {0xA5, "RAlt"},
    {0xFF, ""},
};

TEST(KeyCodeToName, FixedNamesAreTheSameOnEveryLayout) {
  ExpectNames(nullptr, kFixedNames, "no layout");
  // The same table is checked with no layout and with four compiled layouts, so a layout that
  // renames a control key fails here.
  for (const char* name : {"us", "de", "fr", "ru"}) {
    auto layout = Layout(name);
    ASSERT_TRUE(layout);
    ExpectNames(layout.get(), kFixedNames, name);
  }
}

TEST(KeyCodeToName, KeysPastF12AreNamedLikeTheOthers) {
  // F13 and F24 sit past the table's last function key, so they show that the function-key names
  // are counted on rather than listed.
  ExpectNames(nullptr, {{0x7C, "F13"}, {0x87, "F24"}}, "no layout");
}

TEST(KeyCodeToName, CodesWithoutKeyOrCharacterHaveNoName) {
  auto us = Layout("us");
  ASSERT_TRUE(us);
  // 0: no key; 0x03 Cancel, 0x07 and 0xE8 unassigned, 0xAD a media key, out of range.
  for (int code : {0x00, 0x03, 0x07, 0x88, 0xAD, 0xE8, 0xFE, -1, 0x100, 0x141})
    EXPECT_TRUE(KeyCodeToName(code, us.get()).isEmpty()) << std::hex << code;
}

TEST(KeyCodeToName, UsLayoutGivesLettersDigitsAndPunctuation) {
  auto us = Layout("us");
  ASSERT_TRUE(us);
  // The US punctuation keys, whose characters differ across layouts and are checked again in the
  // German test below.
  std::vector<NameCase> cases = {{0xBA, ";"},  {0xBB, "="}, {0xBC, ","}, {0xBD, "-"},
                                 {0xBE, "."},  {0xBF, "/"}, {0xC0, "`"}, {0xDB, "["},
                                 {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"}, {0xE2, "<"}};
  static std::vector<std::string> own;  // keeps the one-letter strings alive
  own.clear();
  // 26 letters plus 10 digits. The pointers are taken only after both loops have finished, so
  // later growth cannot move text already referenced.
  own.reserve(36);
  for (char c = 'A'; c <= 'Z'; ++c) own.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) own.emplace_back(1, c);
  // Letter and digit virtual keys equal their ASCII upper-case codes, e.g. 'A' is 0x41 and '0' is
  // 0x30, so the character itself serves as the code.
  for (const std::string& s : own) cases.push_back({s[0], s.c_str()});
  ExpectNames(us.get(), cases, "us");
  // Without a compiled layout the same US characters stand in.
  ExpectNames(nullptr, cases, "no layout");
}

TEST(KeyCodeToName, GermanLayoutNamesKeysByTheirGermanCharacters) {
  auto de = Layout("de");
  ASSERT_TRUE(de);
  // German swaps the keys at 0x59 and 0x5A compared with US, and its extra letters come back
  // upper-cased like the Latin ones.
  ExpectNames(de.get(),
              {
                  {0x59, "Z"},  // the key right of T
                  {0x5A, "Y"},  // the key left of X
                  {0x41, "A"},
                  {0x51, "Q"},
                  {0x4D, "M"},
                  {0xBD, "ß"},  // right of 0
                  {0xBA, "Ö"},  // right of L, upper-cased
                  {0xDE, "Ä"},
                  {0xDB, "Ü"},
                  {0xDD, "+"},
                  {0xBF, "-"},
                  {0xDC, "#"},
                  {0xE2, "<"},
                  {0xC0, "^"},       // a dead key, shown by its accent
                  {0xBB, "\u00B4"},  // dead acute
                  {0x31, "1"},
              },
              "de");
}

TEST(KeyCodeToName, FrenchAndRussianLayouts) {
  auto fr = Layout("fr");
  ASSERT_TRUE(fr);
  // 0x41 and 0x51 swap, 0x5A names W, and the digit row gives its unshifted symbols, with É
  // upper-cased.
  ExpectNames(fr.get(),
              {{0x41, "Q"}, {0x51, "A"}, {0x5A, "W"}, {0x57, "Z"}, {0x4D, ","}, {0x31, "&"}, {0x32, "É"}},
              "fr");
  auto ru = Layout("ru");
  ASSERT_TRUE(ru);
  // Whole characters, not their low byte.
  ExpectNames(ru.get(), {{0x41, "Ф"}, {0x51, "Й"}, {0xBA, "Ж"}, {0x31, "1"}}, "ru");
}

TEST(KeyPlaces, EveryCodeWithAPlaceComesBackFromIt) {
  int withPlace = 0;
  // Covers every code from 1 through 0xFE; an evdev value of 0 means the code has no physical
  // place and is skipped.
  for (int vk = 1; vk < 0xFF; ++vk) {
    const unsigned evdev = keycapture::EvdevFromVirtualKey(static_cast<uint8_t>(vk));
    if (evdev == 0) continue;
    ++withPlace;
    EXPECT_EQ(keycapture::VirtualKeyFromEvdev(evdev), vk) << std::hex << vk;
    // X keycodes are evdev codes offset by 8.
    EXPECT_EQ(keycapture::VirtualKeyFromXKeycode(evdev + 8), vk) << std::hex << vk;
  }
  // Letters, digits, F1-F24, eleven punctuation keys and the 102nd key at least.
  EXPECT_GE(withPlace, 26 + 10 + 24 + 11 + 1);
  // The mapping back is many-to-one: both the main Enter (evdev 28) and the keypad Enter (evdev
  // 96) give kVkReturn, while kVkReturn itself goes only to 28.
  EXPECT_EQ(keycapture::EvdevFromVirtualKey(keycapture::kVkReturn), 28u);  // the main Enter
  EXPECT_EQ(keycapture::VirtualKeyFromEvdev(96), keycapture::kVkReturn);   // the keypad's
  EXPECT_EQ(keycapture::VirtualKeyFromXKeycode(0), 0);
  // X keycode 8 is evdev 0, which has no key, just like X keycode 0 below the offset.
  EXPECT_EQ(keycapture::VirtualKeyFromXKeycode(8), 0);
  EXPECT_EQ(keycapture::VirtualKeyFromEvdev(0x2FF), 0);
}

TEST(KeyboardConfig, ReadsTheSystemFileFormat) {
  // Exercises a comment line, an empty line, double and single quotes, spaces around '=', leading
  // spaces, a CRLF ending and an unrelated BACKSPACE entry.
  auto names = keycapture::ParseKeyboardConfig(
      "# KEYBOARD CONFIGURATION FILE\n\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de,us\"\n"
      "XKBVARIANT=\"nodeadkeys,\"\n  XKBOPTIONS = 'grp:alt_shift_toggle'\r\nBACKSPACE=\"guess\"\n");
  ASSERT_TRUE(names);
  EXPECT_EQ(names->model, "pc105");
  EXPECT_EQ(names->layout, "de,us");
  EXPECT_EQ(names->variant, "nodeadkeys,");
  EXPECT_EQ(names->options, "grp:alt_shift_toggle");
  // Fails although XKBMODEL is present, because its only XKBLAYOUT line is commented out.
  EXPECT_FALSE(keycapture::ParseKeyboardConfig("XKBMODEL=pc105\n# XKBLAYOUT=de\n"));
  EXPECT_FALSE(keycapture::ParseKeyboardConfig(""));
}

TEST(KeyboardLayoutFromSystem, TakesTheEnvironmentThenTheSystemFileThenUs) {
  TempFolder folder;
  const auto config = folder.path() / "keyboard";
  std::ofstream(config) << "XKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\n";
  // Both display variables stay removed for the whole test, leaving XKB_DEFAULT_LAYOUT and the
  // file as the inputs the test varies.
  ScopedEnv noDisplay("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  {
    ScopedEnv noDefault("XKB_DEFAULT_LAYOUT", nullptr);
    auto layout = KeyboardLayout::FromSystem(config);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->Source(), "de");
    EXPECT_EQ(KeyCodeToName(0x59, layout.get()).toStdString(), "Z");

    // With no file and no variable the result is US, where 0x59 names Y rather than the German Z.
    auto fallback = KeyboardLayout::FromSystem(folder.path() / "missing");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(KeyCodeToName(0x59, fallback.get()).toStdString(), "Y");
  }
  {
    // The variable wins over the file, so 0x41 names the French Q although the file says "de".
    ScopedEnv french("XKB_DEFAULT_LAYOUT", "fr");
    auto layout = KeyboardLayout::FromSystem(config);
    ASSERT_TRUE(layout);
    EXPECT_EQ(KeyCodeToName(0x41, layout.get()).toStdString(), "Q");
  }
}

TEST(KeyboardLayoutFromSystem, TheCurrentLayoutIsReadOnceUntilReloaded) {
  ScopedEnv noDisplay("DISPLAY", nullptr);
  ScopedEnv german("XKB_DEFAULT_LAYOUT", "de");
  // The reload makes the cache start from "de" regardless of what earlier tests left there.
  keycapture::ReloadKeyboardLayout();
  EXPECT_EQ(KeyCodeToName(0x59).toStdString(), "Z");
  {
    ScopedEnv us("XKB_DEFAULT_LAYOUT", "us");
    EXPECT_EQ(KeyCodeToName(0x59).toStdString(), "Z");  // still the layout read first
    keycapture::ReloadKeyboardLayout();
    EXPECT_EQ(KeyCodeToName(0x59).toStdString(), "Y");
  }
  // Reloads once more after the inner "us" variable is restored, so the cached layout again
  // follows the outer "de" setting.
  keycapture::ReloadKeyboardLayout();
}

}  // namespace
}  // namespace qm27
