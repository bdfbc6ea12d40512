/*
 * Checks the button catalogue: the byte layout of ButtonAssignment, the factory assignments and
 * the code pairs they give, the key usage and button code tables row by row, the precedence rules
 * of ButtonCodeOf, and the name and grouping lookups. Assign builds an assignment from major,
 * minor and shortcut fields. CodeOf runs ButtonCodeOf on it and fails the test when no code is
 * produced. FillButtonCodes writes one code0, code1 pair per button into an 18-byte array in
 * button order. Buttons it leaves to the sequence encoder keep whatever bytes the caller had
 * there.
 */
#include "qm27/buttons/button_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace qm27 {
namespace {

// Fields that are not passed stay zero through value initialisation, so each case only spells out
// what it tests.
ButtonAssignment Assign(uint8_t major, uint8_t minor = 0, uint8_t modifiers = 0,
                        uint8_t key = kNoShortcutKey) {
  ButtonAssignment a{};
  a.major = major;
  a.minor = minor;
  a.shortcutModifiers = modifiers;
  a.shortcutKey = key;
  return a;
}

std::array<uint8_t, 2> CodeOf(const ButtonAssignment& a) {
  // Starts from EE EE so that a code which was never written shows up as that pair rather than as
  // a plausible zero pair.
  ButtonCode code{0xEE, 0xEE};
  // The failure message names the major/minor pair, so a failing case inside a table loop can be
  // traced.
  EXPECT_TRUE(ButtonCodeOf(a, code)) << int(a.major) << "/" << int(a.minor);
  return {code.code0, code.code1};
}

TEST(ButtonAssignment, FieldsSitAtTheirOffsets) {
  ButtonAssignment a{};
  a.major = 10;
  a.minor = 3;
  a.macroIndex = 1;
  a.shortcutModifiers = 0x83;
  a.shortcutKey = 0x41;
  a.programPath.set(u"/usr/bin/x");
  // RecordBytes exposes the packed record. Byte 0 is set by no field here and stays zero. Bytes 1
  // to 5 hold major, minor, macroIndex, modifiers and key. The path starts at byte 6 as UTF-16
  // with the low byte first, so '/' is followed by a zero byte.
  auto bytes = RecordBytes(a);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 10);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 1);
  EXPECT_EQ(bytes[4], 0x83);
  EXPECT_EQ(bytes[5], 0x41);
  EXPECT_EQ(bytes[6], '/');
  EXPECT_EQ(bytes[7], 0);
  EXPECT_EQ(bytes[8], 'u');
  // The path has 10 units, so its terminating zero unit starts at 6 + 2 * 10 = 26.
  EXPECT_EQ(bytes[6 + 2 * 10], 0);  // terminator
  EXPECT_EQ(a.programPath.get(), u"/usr/bin/x");
}

TEST(ButtonAssignment, ProgramPathKeepsAtMost259Units) {
  ButtonAssignment a{};
  std::u16string longPath(300, u'a');
  a.programPath.set(longPath);
  // The path field holds 259 units plus a terminator: a 300-unit string is cut to 259, and unit
  // 259 is the zero.
  EXPECT_EQ(a.programPath.get().size(), 259u);
  EXPECT_EQ(a.programPath.unit(259), 0);
  // A surrogate pair that does not fit is dropped whole.
  std::u16string pair = std::u16string(258, u'b') + u"\xD83D\xDE00";
  a.programPath.set(pair);
  // 258 units plus the two-unit pair would need 260, one more than fits, so both halves are
  // dropped and only the 258 'b' units remain.
  EXPECT_EQ(a.programPath.get(), std::u16string(258, u'b'));
}

TEST(ButtonCatalogue, FactoryAssignmentGivesTheFactoryCodes) {
  std::array<ButtonAssignment, kButtonCount> buttons;
  for (int b = 0; b < kButtonCount; ++b) buttons[b] = FactoryAssignment(b);
  // Expected major and minor of each factory assignment, indexed by button.
  const uint8_t majors[] = {6, 7, 8, 12, 13, 4, 4, 19, 3};
  const uint8_t minors[] = {0, 0, 0, 0, 0, 14, 15, 0, 10};
  for (int b = 0; b < kButtonCount; ++b) {
    EXPECT_EQ(buttons[b].major, majors[b]);
    EXPECT_EQ(buttons[b].minor, minors[b]);
    EXPECT_EQ(buttons[b].shortcutKey, 0xFF);
    auto bytes = RecordBytes(buttons[b]);
    // Apart from major, minor and shortcutKey at bytes 1, 2 and 5, every byte of a factory record
    // is zero, including modifiers, macroIndex and the whole path.
    for (size_t i = 0; i < bytes.size(); ++i)
      if (i != 1 && i != 2 && i != 5) {
        ASSERT_EQ(bytes[i], 0) << b << ":" << i;
      }
  }
  std::array<uint8_t, 18> codes{};
  FillButtonCodes(buttons, codes);
  // Each pair equals the button code table row of that button's major and minor: button 0 with 6/0
  // gives 81 42, and button 8 with 3/10 gives 07 4A.
  const std::array<uint8_t, 18> expected = {0x81, 0x42, 0x82, 0x42, 0x84, 0x42, 0x90, 0x42, 0x88,
                                            0x42, 0x01, 0x4A, 0x00, 0x4A, 0x01, 0x4B, 0x07, 0x4A};
  EXPECT_EQ(codes, expected);
}

// Every row of the key usage table, worked out by hand.
TEST(KeyUsageTable, EveryRowInOrder) {
  // Each row is virtual key, usage, code1. code1 is zero except in the last three rows, the
  // mouse-button rows for keys 1, 2 and 4, whose usage and code1 equal the factory codes of
  // buttons 0 to 2.
  const uint8_t expected[kKeyUsageRowCount][3] = {
      {0x41, 0x04, 0},    {0x42, 0x05, 0},    {0x43, 0x06, 0}, {0x44, 0x07, 0}, {0x45, 0x08, 0},
      {0x46, 0x09, 0},    {0x47, 0x0A, 0},    {0x48, 0x0B, 0}, {0x49, 0x0C, 0}, {0x4A, 0x0D, 0},
      {0x4B, 0x0E, 0},    {0x4C, 0x0F, 0},    {0x4D, 0x10, 0}, {0x4E, 0x11, 0}, {0x4F, 0x12, 0},
      {0x50, 0x13, 0},    {0x51, 0x14, 0},    {0x52, 0x15, 0}, {0x53, 0x16, 0}, {0x54, 0x17, 0},
      {0x55, 0x18, 0},    {0x56, 0x19, 0},    {0x57, 0x1A, 0}, {0x58, 0x1B, 0}, {0x59, 0x1C, 0},
      {0x5A, 0x1D, 0},    {0x31, 0x1E, 0},    {0x32, 0x1F, 0}, {0x33, 0x20, 0}, {0x34, 0x21, 0},
      {0x35, 0x22, 0},    {0x36, 0x23, 0},    {0x37, 0x24, 0}, {0x38, 0x25, 0}, {0x39, 0x26, 0},
      {0x30, 0x27, 0},    {0x0D, 0x28, 0},    {0x1B, 0x29, 0}, {0x08, 0x2A, 0}, {0x09, 0x2B, 0},
      {0x20, 0x2C, 0},    {0xBD, 0x2D, 0},    {0xBB, 0x2E, 0}, {0xDB, 0x2F, 0}, {0xDD, 0x30, 0},
      {0xDC, 0x31, 0},    {0xBA, 0x33, 0},    {0xDE, 0x34, 0}, {0xC0, 0x35, 0}, {0xBC, 0x36, 0},
      {0xBE, 0x37, 0},    {0xBF, 0x38, 0},    {0x14, 0x39, 0}, {0x70, 0x3A, 0}, {0x71, 0x3B, 0},
      {0x72, 0x3C, 0},    {0x73, 0x3D, 0},    {0x74, 0x3E, 0}, {0x75, 0x3F, 0}, {0x76, 0x40, 0},
      {0x77, 0x41, 0},    {0x78, 0x42, 0},    {0x79, 0x43, 0}, {0x7A, 0x44, 0}, {0x7B, 0x45, 0},
      {0x2C, 0x46, 0},    {0x91, 0x47, 0},    {0x13, 0x48, 0}, {0x2D, 0x49, 0}, {0x24, 0x4A, 0},
      {0x21, 0x4B, 0},    {0x2E, 0x4C, 0},    {0x23, 0x4D, 0}, {0x22, 0x4E, 0}, {0x27, 0x4F, 0},
      {0x25, 0x50, 0},    {0x28, 0x51, 0},    {0x26, 0x52, 0}, {0x90, 0x53, 0}, {0x6F, 0x54, 0},
      {0x6A, 0x55, 0},    {0x6D, 0x56, 0},    {0x6B, 0x57, 0}, {0x0D, 0x58, 0}, {0x61, 0x59, 0},
      {0x62, 0x5A, 0},    {0x63, 0x5B, 0},    {0x64, 0x5C, 0}, {0x65, 0x5D, 0}, {0x66, 0x5E, 0},
      {0x67, 0x5F, 0},    {0x68, 0x60, 0},    {0x69, 0x61, 0}, {0x60, 0x62, 0}, {0x6E, 0x63, 0},
      {0x5D, 0x65, 0},    {0xA2, 0xE0, 0},    {0xA0, 0xE1, 0}, {0xA4, 0xE2, 0}, {0x5B, 0xE3, 0},
      {0xA3, 0xE4, 0},    {0xA1, 0xE5, 0},    {0xA5, 0xE6, 0}, {0x5C, 0xE7, 0}, {0x01, 0x81, 0x42},
      {0x02, 0x82, 0x42}, {0x04, 0x84, 0x42},
  };
  // KeyUsageOf takes the first row whose virtual key matches. Key 0x0D sits at row 36 and again at
  // row 83, so row 83's usage 0x58 is never returned.
  auto table = KeyUsageTable();
  for (size_t i = 0; i < kKeyUsageRowCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].virtualKey, expected[i][0]);
    EXPECT_EQ(table[i].usage, expected[i][1]);
    EXPECT_EQ(table[i].code1, expected[i][2]);
    // First match wins: only the keypad Enter row (index 83) is shadowed.
    if (i != 83) {
      EXPECT_EQ(KeyUsageOf(expected[i][0]), expected[i][1]);
    }
  }
}

// A key with no row gives usage 0 from KeyUsageOf and a null pointer from FindKeyUsage. A
// duplicated key resolves to its first row.
TEST(KeyUsageTable, LookupsOutsideTheTable) {
  struct Case {
    uint8_t virtualKey;
    uint8_t usage;
  };
  const Case cases[] = {
      {0x0D, 0x28},  // Enter, never 0x58
      {0x10, 0x00},  // generic Shift
      {0x11, 0x00},  // generic Ctrl
      {0x12, 0x00},  // generic Alt
      {0xFF, 0x00},  // no key
      {0x00, 0x00}, {0x05, 0x00},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyUsageOf(c.virtualKey), c.usage) << int(c.virtualKey);
  // FindKeyUsage returns the whole row, so the code1 of the mouse-button rows can be reached
  // through it, while KeyUsageOf gives only the usage.
  EXPECT_EQ(FindKeyUsage(0x10), nullptr);
  ASSERT_NE(FindKeyUsage(0x02), nullptr);
  EXPECT_EQ(FindKeyUsage(0x02)->code1, 0x42);
}

// Every row of the button code table, as (major, minor, code0, code1).
TEST(ButtonCodeTable, EveryRowInOrder) {
  // Majors 1 to 5 have one row per minor, with minors 1 to 25 running on across them. Majors 6 to
  // 22 have one row each, with minor 0.
  const uint8_t expected[kButtonCodeRowCount][4] = {
      {1, 1, 0x00, 0x00},  {2, 2, 0x83, 0x21},  {2, 3, 0xB6, 0x20},  {2, 4, 0xB5, 0x20},  {2, 5, 0xCD, 0x20},
      {2, 6, 0xB7, 0x20},  {2, 7, 0xE2, 0x20},  {2, 8, 0xE9, 0x20},  {2, 9, 0xEA, 0x20},  {3, 10, 0x07, 0x4A},
      {3, 11, 0x05, 0x4A}, {3, 12, 0x04, 0x4A}, {4, 13, 0x03, 0x4A}, {4, 14, 0x01, 0x4A}, {4, 15, 0x00, 0x4A},
      {5, 16, 0x92, 0x21}, {5, 17, 0x8A, 0x21}, {5, 18, 0x2A, 0x22}, {5, 19, 0x25, 0x22}, {5, 20, 0x24, 0x22},
      {5, 21, 0x26, 0x22}, {5, 22, 0x94, 0x21}, {5, 23, 0x27, 0x22}, {5, 24, 0x23, 0x22}, {5, 25, 0x21, 0x22},
      {6, 0, 0x81, 0x42},  {7, 0, 0x82, 0x42},  {8, 0, 0x84, 0x42},  {9, 0, 0x00, 0x00},  {10, 0, 0x00, 0x00},
      {11, 0, 0x00, 0x5F}, {12, 0, 0x90, 0x42}, {13, 0, 0x88, 0x42}, {14, 0, 0x01, 0x43}, {15, 0, 0xFF, 0x43},
      {16, 0, 0xC0, 0x4A}, {17, 0, 0xC1, 0x4A}, {18, 0, 0xC2, 0x4A}, {19, 0, 0x01, 0x4B}, {20, 0, 0x00, 0x4B},
      {21, 0, 0x00, 0x08}, {22, 0, 0xC3, 0x4A},
  };
  auto table = ButtonCodeTable();
  for (size_t i = 0; i < kButtonCodeRowCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].major, expected[i][0]);
    EXPECT_EQ(table[i].minor, expected[i][1]);
    EXPECT_EQ(table[i].code.code0, expected[i][2]);
    EXPECT_EQ(table[i].code.code1, expected[i][3]);
  }
}

// The conversion of every row's (major, minor): the table's code unless a
// precedence rule comes first.
TEST(ButtonCode, EveryTableRowConverts) {
  for (const auto& row : ButtonCodeTable()) {
    SCOPED_TRACE(testing::Message() << int(row.major) << "/" << int(row.minor));
    // Every row gets modifiers 0x05 and key 0x41, so the shortcut and off rows show whether they
    // read these fields or ignore them.
    ButtonAssignment a = Assign(row.major, row.minor, 0x05, 0x41);
    ButtonCode code{0xEE, 0xEE};
    bool produced = ButtonCodeOf(a, code);
    // These two majors produce nothing here and leave the output pair untouched.
    if (row.major == kMajorMacro || row.major == kMajorLeftDoubleClick) {
      EXPECT_FALSE(produced);
      EXPECT_EQ(code, (ButtonCode{0xEE, 0xEE}));  // left to the sequence encoder
    } else if (row.major == kMajorOff) {
      EXPECT_EQ(code, (ButtonCode{0xFF, 0x5F}));  // not the row's 00 5F
    } else if (row.major == kMajorShortcut) {
      // Key 0x41 has usage 0x04 at row 0 of the key table, and code1 takes the modifiers 0x05 as
      // given.
      EXPECT_EQ(code, (ButtonCode{0x04, 0x05}));
    } else {
      EXPECT_TRUE(produced);
      EXPECT_EQ(code, row.code);
    }
  }
}

TEST(ButtonCode, PrecedenceCases) {
  struct Case {
    const char* what;
    ButtonAssignment assignment;
    std::array<uint8_t, 2> code;
  };
  // Major 10 takes the shortcut path. code0 is the usage of shortcutKey, or 0 when the key has no
  // row. code1 is the modifiers, but 0 when bit 7 is set: 0x03 with key 0x41 gives 04 03, and 0x83
  // gives 04 00. Major 11 gives FF 5F whatever the shortcut. Majors outside 1 to 22, and a minor
  // with no row under its major, give 00 00 while still counting as produced.
  const Case cases[] = {
      {"off", Assign(11), {0xFF, 0x5F}},
      {"off ignores a stale shortcut", Assign(11, 0, 0x03, 0x41), {0xFF, 0x5F}},
      {"Ctrl+Shift+A", Assign(10, 0, 0x03, 0x41), {0x04, 0x03}},
      {"Ctrl+Shift+A without modifiers", Assign(10, 0, 0x83, 0x41), {0x04, 0x00}},
      {"bit 7 alone", Assign(10, 0, 0x80, 0x0D), {0x28, 0x00}},
      {"shortcut without key", Assign(10, 0, 0x03, 0xFF), {0x00, 0x03}},
      {"shortcut on generic Shift", Assign(10, 0, 0x02, 0x10), {0x00, 0x02}},
      {"Win alone", Assign(10, 0, 0x08, 0xFF), {0x00, 0x08}},
      {"Win key function", Assign(21), {0x00, 0x08}},
      {"shortcut Enter", Assign(10, 0, 0x00, 0x0D), {0x28, 0x00}},
      {"shortcut on a mouse-button row", Assign(10, 0, 0x01, 0x01), {0x81, 0x01}},
      {"shortcut with a stray minor", Assign(10, 7, 0x04, 0x70), {0x3A, 0x04}},
      {"major 0", Assign(0), {0x00, 0x00}},
      {"major 23", Assign(23), {0x00, 0x00}},
      {"major 255", Assign(255, 0), {0x00, 0x00}},
      {"media minor 1", Assign(2, 1), {0x00, 0x00}},
      {"media minor 10", Assign(2, 10), {0x00, 0x00}},
      {"DPI minor of the media menu", Assign(4, 5), {0x00, 0x00}},
      {"left button with a minor", Assign(6, 3), {0x00, 0x00}},
      {"profile menu with minor 1", Assign(3, 1), {0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.assignment), c.code) << c.what;

  // For any minor, macro and left double click return false, and the pair keeps 12 34 from before
  // the call.
  for (uint8_t minor : {0, 1, 2, 41, 200}) {
    ButtonCode code{0x12, 0x34};
    EXPECT_FALSE(ButtonCodeOf(Assign(kMajorMacro, minor), code));
    EXPECT_FALSE(ButtonCodeOf(Assign(kMajorLeftDoubleClick, minor), code));
    EXPECT_EQ(code, (ButtonCode{0x12, 0x34}));
  }
}

TEST(ButtonCode, FillLeavesSequenceButtonsToTheEncoder) {
  std::array<ButtonAssignment, kButtonCount> buttons;
  for (int b = 0; b < kButtonCount; ++b) buttons[b] = FactoryAssignment(b);
  // Button 1 becomes a macro and button 4 a double click, so their pairs at bytes 2-3 and 8-9 must
  // keep the caller's bytes.
  buttons[1] = Assign(kMajorMacro, 2);
  buttons[4] = Assign(kMajorLeftDoubleClick);
  buttons[8] = Assign(kMajorShortcut, 0, 0x81, 0x5A);
  std::array<uint8_t, 18> codes{};
  codes[2] = 0xAA;  // the caller's bytes stay untouched for sequence buttons
  FillButtonCodes(buttons, codes);
  // Button 8's key 0x5A has usage 0x1D, and modifiers 0x81 carry bit 7, so its pair is 1D 00.
  // Bytes 8-9 stay 00 00 only because codes started zeroed.
  const std::array<uint8_t, 18> expected = {0x81, 0x42, 0xAA, 0x00, 0x84, 0x42, 0x90, 0x42, 0x00,
                                            0x00, 0x01, 0x4A, 0x00, 0x4A, 0x01, 0x4B, 0x1D, 0x00};
  EXPECT_EQ(codes, expected);
}

TEST(ButtonCatalogue, KeyNamesAndLookups) {
  struct Case {
    uint8_t major, minor;
    std::string_view key;
  };
  // A major with a sub-menu takes its name from the minor; other majors take their own name with
  // minor 0. A pair that has no entry gives an empty view.
  const Case cases[] = {
      {1, 1, "MINOR_FUN_MACRO_MANAGER"},
      {1, 2, ""},  // a macro shows its own name
      {2, 2, "MINOR_FUN_MEDIA_OPEN_PLAYER"},
      {2, 9, "MINOR_FUN_MEDIA_VOLUME_MINUS"},
      {2, 10, ""},
      {3, 10, "MINOR_FUN_CONFIGFILE_CIRCLE"},
      {4, 15, "MINOR_FUN_DPI_MINUS"},
      {5, 20, "MINOR_FUN_WINDOWS_BROWSER_BACKWARED"},
      {5, 25, "MINOR_FUN_WINDOWS_BROWSER_FIND"},
      {6, 0, "MAJOR_FUN_LEFT_MOUSE_KEY"},
      {9, 0, "MAJOR_FUN_LEFT_DOUBLECLICK_MOUSE_KEY"},
      {18, 0, "MAJOR_FUN_ASSIGN_PROGRAM_TO_EXECUTION"},
      {22, 0, "MAJOR_FUN_SHOW_DRIVER"},
      {0, 0, ""},
      {23, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FunctionKeyName(c.major, c.minor), c.key) << int(c.major) << "/" << int(c.minor);

  std::set<int> subMenus, tool;
  // All 256 values are scanned, so the sets also show that no other major is flagged.
  for (int major = 0; major < 256; ++major) {
    if (HasSubMenu(static_cast<uint8_t>(major))) subMenus.insert(major);
    if (IsCarriedOutByTool(static_cast<uint8_t>(major))) tool.insert(major);
  }
  EXPECT_EQ(subMenus, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(tool, (std::set<int>{16, 17, 18, 22}));

  // MajorFunctions lists majors 1 to 22 in order, and MinorFunctions lists minors 2 to 25 with 24
  // distinct names. Minor 1 has a key name through FunctionKeyName but no entry in MinorFunctions.
  ASSERT_EQ(MajorFunctions().size(), 22u);
  for (size_t i = 0; i < MajorFunctions().size(); ++i) {
    EXPECT_EQ(MajorFunctions()[i].major, i + 1);
    EXPECT_EQ(MajorFunctions()[i].keyName.substr(0, 10), "MAJOR_FUN_");
  }
  ASSERT_EQ(MinorFunctions().size(), 24u);
  std::set<std::string_view> names;
  for (size_t i = 0; i < MinorFunctions().size(); ++i) {
    EXPECT_EQ(MinorFunctions()[i].minor, i + 2);
    names.insert(MinorFunctions()[i].keyName);
  }
  EXPECT_EQ(names.size(), 24u);
}

}  // namespace
}  // namespace qm27
