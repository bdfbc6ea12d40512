/*
 * Tests the charset tables, the conversion helpers and the entity table in qm27::xml. The
 * functions covered map charset names to code pages, map code pages to iconv converter names,
 * convert bytes to UTF-16 through iconv, validate UTF-8 and encode UTF-16 as UTF-8, and look up
 * entity names. Every test calls free functions only and keeps no state, so no call order matters.
 */
#include <gtest/gtest.h>

#include "entities.h"
#include "qm27/bytes/text_codec.h"
#include "qm27/xml/charset.h"

namespace qm27::xml {
namespace {

TEST(Charset, TableHoldsTheCommonNames) {
  // Pinning the count makes any change to the table fail here, not only changes to the names
  // listed below.
  EXPECT_EQ(CharsetNameCount(), 254u);
  // Several aliases share one code page (gb2312 and GBK both give 936). An exact miss gives 0, and
  // that includes a trailing space and the empty name.
  const std::pair<const char*, int> cases[] = {
      {"utf-8", 65001},      {"UTF-16", 1200},       {"unicode", 1200},       {"unicodeFFFE", 1201},
      {"gb2312", 936},       {"GBK", 936},           {"big5", 950},           {"Shift_JIS", 932},
      {"iso-8859-1", 28591}, {"windows-1252", 1252}, {"us-ascii", 20127},     {"KOI8-R", 20866},
      {"utf-7", 65000},      {"euc-kr", 51949},      {"ks_c_5601-1987", 949}, {"", 0},
      {"utf-8 ", 0},         {"no-such", 0}};
  for (auto [name, codePage] : cases) EXPECT_EQ(CodePageForCharset(name), codePage) << name;
}

TEST(Charset, EightBitCodePagesHaveConverters) {
  for (int codePage : {936, 950, 932, 28591, 1252, 20127, 20866, 949, 1251})
    EXPECT_NE(IconvNameForCodePage(codePage), nullptr) << codePage;
  // A code page with no iconv converter name gives null.
  EXPECT_EQ(IconvNameForCodePage(720), nullptr);
}

TEST(Charset, IconvConversionReplacesBadBytes) {
  std::u16string out;
  ASSERT_TRUE(ConvertWithIconv("GBK", "\xCA\xF3\xB1\xEA", out));
  EXPECT_EQ(out, u"鼠标");
  // Each undecodable byte becomes one U+FFFD while the ASCII around it survives, and the call
  // still reports success. Here those bytes are the lone 0xFF and the trailing 0x82 that has
  // nothing after it.
  ASSERT_TRUE(ConvertWithIconv("SHIFT_JIS",
                               "a\xFF"
                               "b\x82",
                               out));
  EXPECT_EQ(out, u"a\uFFFDb\uFFFD");
  // An unknown charset name makes the call return false instead of producing text.
  EXPECT_FALSE(ConvertWithIconv("NO-SUCH-CHARSET", "x", out));
}

TEST(Charset, Utf8Helpers) {
  EXPECT_TRUE(IsValidUtf8("plain \xE9\xBC\xA0"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE9\xBC"));      // cut short
  EXPECT_EQ(Utf8FromUtf16(u"鼠\U0001F600"), "\xE9\xBC\xA0\xF0\x9F\x98\x80");
  // A lone high surrogate has no code point, so it comes out as the three-byte UTF-8 form of
  // U+FFFD.
  EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Entities, Html401NamesPlusApos) {
  EXPECT_EQ(EntityCount(), 253u);
  EXPECT_EQ(LookUpEntity(u"amp"), u'&');
  EXPECT_EQ(LookUpEntity(u"AMP"), u'&');
  EXPECT_EQ(LookUpEntity(u"apos"), u'\'');
  EXPECT_EQ(LookUpEntity(u"nbsp"), 0xA0);
  EXPECT_EQ(LookUpEntity(u"Aacute"), 0xC1);
  EXPECT_EQ(LookUpEntity(u"aacute"), 0xE1);
  // An all-capitals name still matches where the table holds both cases, and AACUTE resolves to
  // the capital form.
  EXPECT_EQ(LookUpEntity(u"AACUTE"), LookUpEntity(u"Aacute"));
  EXPECT_EQ(LookUpEntity(u"euro"), 0x20AC);
  EXPECT_EQ(LookUpEntity(u"diams"), 0x2666);
  // Unknown names and the empty name both give 0, the not-found value.
  EXPECT_EQ(LookUpEntity(u"nope"), 0);
  EXPECT_EQ(LookUpEntity(u""), 0);
}

}  // namespace
}  // namespace qm27::xml
