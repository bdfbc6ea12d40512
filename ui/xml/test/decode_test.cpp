// Encoding recognition: the same document in every encoding Load accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qm27/bytes/text_cases.h"
#include "qm27/xml/xml_document.h"

namespace qm27::xml {
namespace {

// Fixtures live under test/data of the directory named by QM27T_TEST_SOURCE_DIR, or of the current
// directory when that variable is unset.
std::filesystem::path Fixture(const std::string& name) {
  const char* dir = std::getenv("QM27T_TEST_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : ".") / "test" / "data" / name;
}

// The text of /root/BMPMENU/MAJOR_FUN_DPI, or of /root/TaskBar/Exit.
std::u16string KeyText(XmlDocument& doc, std::u16string_view section, std::u16string_view key) {
  // The position is reset first, so the search starts at the root's children wherever an earlier
  // call left the cursor. A missing section, a failed EnterChild or a missing key each return the
  // marker string instead of text.
  doc.ResetPosition();
  if (!doc.FindNextChild(section) || !doc.EnterChild() || !doc.FindNextChild(key)) return u"<missing>";
  return doc.ChildText();
}

// A literal's bytes, zeros included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the literal's terminating zero, so N - 1 keeps every byte before it, embedded zeros
  // included. Building from a plain const char* would stop at the first zero.
  return std::string(literal, N - 1);
}

// Describes one fixture file and what Load must produce for it: the encoding it settles on, a
// fragment its diagnostics must contain, and the text found at section/key.
struct EncodingCase {
  const char* file;
  const char* encoding;    // what Load settles on
  const char* diagnostic;  // must be part of LoadDiagnostics
  const char16_t* section;
  const char16_t* key;
  const char16_t* text;
};

// Failing cases print as their file name instead of as a raw byte dump of the struct.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.file; }

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, DecodesTheSameText) {
  const EncodingCase& c = GetParam();
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(Fixture(c.file))) << doc.LoadDiagnostics();
  EXPECT_EQ(doc.Encoding(), c.encoding);
  // Diagnostics are matched as a substring, so each case pins only the fragment it lists.
  EXPECT_NE(doc.LoadDiagnostics().find(c.diagnostic), std::string::npos) << doc.LoadDiagnostics();
  EXPECT_EQ(KeyText(doc, c.section, c.key), c.text);
}

// This is the expected text shared by the fixtures that hold the same document. It mixes CJK,
// accented Latin letters and an ampersand, so each encoding is checked across several scripts.
constexpr char16_t kSame[] = u"DPI 切换 & Grüße";

// Lengths in the diagnostics count bytes, then wide chars after UTF-16 decoding. utf8_bom's 111
// bytes are utf8's 108 plus the three-byte mark, and utf16le_bom's 206 bytes give (206 - 2) / 2 =
// 102 wide chars.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, EncodingTest,
    ::testing::Values(
        EncodingCase{"utf8.xml", "UTF-8", "UTF-8 length 108 ", u"BMPMENU", u"MAJOR_FUN_DPI", kSame},
        EncodingCase{"utf8_bom.xml", "UTF-8", "UTF-8 BOM + length 111 ", u"BMPMENU", u"MAJOR_FUN_DPI", kSame},
        EncodingCase{"utf16le_bom.xml", "UTF-16LE", "UTF-16LE BOM + length 206 to 102 wide chars", u"BMPMENU",
                     u"MAJOR_FUN_DPI", kSame},
        EncodingCase{"utf16be_bom.xml", "UTF-16BE", "endian swap to 102 wide chars", u"BMPMENU",
                     u"MAJOR_FUN_DPI", kSame},
        // Its first byte is '<': read as UTF-8 once the zero bytes are gone.
        EncodingCase{"utf16le_nomark.xml", "UTF-8", "(57 nulls removed)", u"TaskBar", u"Exit", u"Exit"},
        EncodingCase{"gb2312.xml", "gb2312", "gb2312 length 120", u"BMPMENU", u"MAJOR_FUN_DPI", u"鼠标左键"},
        EncodingCase{"big5.xml", "Big5", "to 114 wide chars", u"BMPMENU", u"MAJOR_FUN_DPI", u"滑鼠左鍵"},
        EncodingCase{"shift_jis.xml", "Shift_JIS", "Shift_JIS length 129", u"BMPMENU", u"MAJOR_FUN_DPI",
                     u"マウス左ボタン"},
        EncodingCase{"html_meta.html", "KOI8-R", "KOI8-R length", u"body", u"p", u"Левая кнопка"},
        EncodingCase{"ansi.xml", "CP1252", "ANSI ", u"TaskBar", u"Exit", u"Grüße €"}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) {
      // Parameter names may hold only letters, digits and underscores, so utf8.xml becomes
      // utf8_xml.
      std::string name = info.param.file;
      for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(Decode, UndeclaredUtf8IsDetected) {
  XmlDocument doc;
  // The leading space keeps the first byte from being '<', which sends Load through UTF-8
  // detection instead of assuming UTF-8.
  ASSERT_TRUE(doc.LoadBytes(" <a>\xE9\xBC\xA0</a>"));  // does not start with '<'
  EXPECT_EQ(doc.Encoding(), "UTF-8");
  EXPECT_NE(doc.LoadDiagnostics().find("(used UTF-8 detection) "), std::string::npos);
  EXPECT_EQ(doc.Text(), u" <a>鼠</a>");
}

TEST(Decode, DeclaredUtf8KeepsGoingOverBadBytes) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadBytes("<a>x\xFFy</a>"));  // '<' first: UTF-8 without checking
  // Without the detection step a bad byte cannot switch the encoding, so 0xFF becomes a single
  // U+FFFD.
  EXPECT_EQ(doc.Text(), u"<a>x\uFFFDy</a>");
}

TEST(Decode, ZeroUnitsAndBytesAreRemoved) {
  XmlDocument doc;
  ASSERT_TRUE(
      doc.LoadBytes(Bytes("<a>1\0"
                          "2</a>")));
  EXPECT_EQ(doc.Text(), u"<a>12</a>");
  EXPECT_NE(doc.LoadDiagnostics().find("(1 nulls removed) "), std::string::npos);
  // With a little-endian mark, zero units are removed as well: the \0\0 after '>' is one whole
  // zero unit, and dropping it leaves <a></a>.
  ASSERT_TRUE(doc.LoadBytes(Bytes("\xFF\xFE<\0a\0>\0\0\0<\0/\0a\0>\0")));
  EXPECT_EQ(doc.Text(), u"<a></a>");
}

TEST(Decode, Utf16PairsBecomeOneCharacter) {
  XmlDocument doc;
  // U+1F600 in UTF-16BE between the tags.
  ASSERT_TRUE(doc.LoadBytes(Bytes("\xFE\xFF\0<\0a\0>\xD8\x3D\xDE\x00\0<\0/\0a\0>")));
  // The surrogate pair stays two UTF-16 units, matching the single code point written in the
  // literal.
  EXPECT_EQ(doc.Text(), u"<a>\U0001F600</a>");
}

TEST(Decode, Utf32NamesReadCodePoints) {
  XmlDocument doc;
  // An (odd) byte file declaring UTF-32: its bytes are taken four at a time.
  const std::string bytes = "<?xml version='1.0' encoding='UTF-32'?>";
  // The 39 bytes taken four at a time give 39 / 4 = 9 units with no markup, so the load fails, yet
  // Encoding still reports the declared name.
  EXPECT_FALSE(doc.LoadBytes(bytes));
  EXPECT_EQ(doc.Encoding(), "UTF-32");
  EXPECT_EQ(doc.Text().size(), bytes.size() / 4);
  EXPECT_EQ(doc.Text()[0], u'\uFFFD');  // "<?xm" is no code point
}

TEST(Decode, DeclarationNamesAreCaseInsensitiveAndUnknownNamesFallBack) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadBytes("<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\xCA\xF3</a>"));
  // The last 8 units skip the declaration, leaving only the element decoded from the GB2312 bytes.
  EXPECT_EQ(doc.Text().substr(doc.Text().size() - 8), u"<a>鼠</a>");
  // An unknown declared name falls back to the 8-bit ANSI charset, where 0xFC reads as ü under
  // Windows-1252 as the tests run.
  ASSERT_TRUE(doc.LoadBytes("<?xml version=\"1.0\" encoding=\"x-no-such\"?><a>\xFC</a>"));
  EXPECT_NE(doc.LoadDiagnostics().find("ANSI "), std::string::npos);
  EXPECT_EQ(doc.Text().substr(doc.Text().size() - 8), u"<a>ü</a>");
}

TEST(Decode, MetaCharsetOnlyInHtmlAndBeforeTheHeadEnds) {
  XmlDocument doc;
  const char* notHtml =
      "<page><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"/></page>";
  // The root is not html, so the meta charset is ignored.
  ASSERT_TRUE(doc.LoadBytes(notHtml));
  EXPECT_EQ(doc.Encoding(), "UTF-8");
  const char* late =
      "<html><head></head><meta http-equiv='content-type' content='text/html;charset=koi8-r'/></html>";
  // The meta comes after </head>, so it is ignored.
  ASSERT_TRUE(doc.LoadBytes(late));
  EXPECT_EQ(doc.Encoding(), "UTF-8");
  const char* early =
      "<html><head><meta http-equiv=content-type content='text/html;charset=koi8-r'/></head></html>";
  ASSERT_TRUE(doc.LoadBytes(early));
  // An unquoted http-equiv value still counts, and Encoding reports the name exactly as the
  // document writes it.
  EXPECT_EQ(doc.Encoding(), "koi8-r");
}

TEST(Decode, DeclarationBeyondTheFirstKilobyteIsNotSeen) {
  // The comment with its markers plus <html> puts 6 + 4 + 1100 + 3 = 1113 bytes before <head>.
  // That is past the first kilobyte, so the meta is never seen.
  std::string comment = "<!--" + std::string(1100, 'x') + "-->";
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadBytes("<html>" + comment +
                            "<head><meta http-equiv='Content-Type' "
                            "content='text/html; charset=gb2312'/></head></html>"));
  EXPECT_EQ(doc.Encoding(), "UTF-8");
}

// The shared text cases: a declared UTF-8 document replaces each bad byte;
// an undeclared one that is not UTF-8 is read in the 8-bit charset
// (Windows-1252 under a UTF-8 locale, as the tests run).
class TextCaseDecoding : public ::testing::TestWithParam<qm27::testing::Utf8Case> {};

TEST_P(TextCaseDecoding, DeclaredUtf8ReplacesEachBadByte) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  XmlDocument doc;
  // The return value of LoadBytes is ignored; only the decoded Text is compared.
  doc.LoadBytes(declaration + std::string(GetParam().bytes));
  EXPECT_EQ(doc.Text(),
            std::u16string(declaration.begin(), declaration.end()) + std::u16string(GetParam().decoded));
}

TEST_P(TextCaseDecoding, UndeclaredTextThatIsNotUtf8IsEightBit) {
  const auto& c = GetParam();
  XmlDocument doc;
  doc.LoadBytes(std::string(c.bytes));
  // Invalid UTF-8 with no declaration switches to the 8-bit charset, so the expected text is the
  // table's Windows-1252 reading, not replacement characters.
  EXPECT_EQ(doc.Text(), c.valid ? c.decoded : c.asCp1252) << doc.LoadDiagnostics();
}

INSTANTIATE_TEST_SUITE_P(Table, TextCaseDecoding, ::testing::ValuesIn(qm27::testing::kUtf8Cases),
                         [](const ::testing::TestParamInfo<qm27::testing::Utf8Case>& info) {
                           // The names are sanitised the same way as the fixture names above.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace qm27::xml
