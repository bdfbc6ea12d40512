/*
 * Checks the byte layout, truncation and reading of Utf16Text, and the UTF-8 and UTF-16
 * conversions on both well-formed and malformed input.
 */
#include "qm27/bytes/record.h"

#include <gtest/gtest.h>

#include <string>

namespace qm27 {
namespace {

TEST(Utf16Text, StoresLittleEndianUnitsAndATerminator) {
  Utf16Text<6> field;
  // Filling with 0xAB shows that set writes only the text and its terminator and leaves the later
  // units as they were.
  for (auto& byte : field.bytes) byte = 0xAB;
  field.set(u"A\u6A21");
  // Each unit takes two bytes, low byte first, so U+6A21 is stored as 0x21 0x6A.
  const uint8_t expected[12] = {'A', 0, 0x21, 0x6A, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
  EXPECT_EQ(std::basic_string<uint8_t>(field.bytes, 12), std::basic_string<uint8_t>(expected, 12));
  EXPECT_EQ(field.get(), u"A\u6A21");
  // clear zeroes every unit, including the last byte, which set never touched.
  field.clear();
  EXPECT_EQ(field.get(), u"");
  EXPECT_EQ(field.bytes[11], 0);
}

TEST(Utf16Text, LongTextIsCutBeforeTheTerminator) {
  struct Case {
    std::u16string text;
    std::u16string stored;
  };
  const Case cases[] = {
      {u"abcd", u"abcd"},
      {u"abcde", u"abcd"},
      {u"abc\U0001F600", u"abc"},  // the pair would not fit whole
      {u"ab\U0001F600x", u"ab\U0001F600"},
      {u"", u""},
  };
  // Five units hold at most four of text; a surrogate pair that would be split by the cut is
  // dropped whole, while a pair that ends at the fourth unit is kept.
  for (const Case& c : cases) {
    Utf16Text<5> field{};
    field.set(c.text);
    EXPECT_EQ(field.get(), c.stored);
  }
  // A field without terminator, as a damaged file could hold, reads N units.
  Utf16Text<3> full;
  for (size_t i = 0; i < 3; ++i) WriteLe16(full.bytes + 2 * i, u'x');
  EXPECT_EQ(full.get(), u"xxx");
}

TEST(Utf, ConversionsBothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"plain", u"plain"},
      {"\xE6\xA8\xA1\xE5\xBC\x8F", u"\u6A21\u5F0F"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
  }
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // Every bad byte becomes its own U+FFFD, so an overlong two-byte form gives two and a four-byte
  // value above U+10FFFF gives four.
  const Case cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                                // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
  // An unpaired surrogate, high or low, encodes as the three bytes of U+FFFD.
  EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xD800)) + u"a"),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qm27
