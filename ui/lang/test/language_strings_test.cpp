/*
 * Checks the lookup rules on in-memory XML, then the loader's global state: refilling in key
 * order, keeping old texts after a failed load, encoding detection, the key table's layout and the
 * installed language files. Each LoadLanguageStrings call replaces process-wide state, so each
 * test loads its own file before reading texts.
 */
#include "qm27/lang/language_strings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>

#include "qm27/fs/testsupport.h"

namespace qm27::lang {
namespace {

namespace fs = std::filesystem;

// A load failure counts as a test failure, but the lookup still runs, so a malformed case shows
// both the diagnostics and the result.
std::u16string Look(const std::string& xml, std::u16string_view section, std::u16string_view key) {
  xml::XmlDocument doc;
  EXPECT_TRUE(doc.LoadBytes(xml)) << doc.LoadDiagnostics();
  return LookUpLanguageString(doc, section, key);
}

// One row of the rule table; text is the expected result, and an empty one means nothing was
// found.
struct LookupCase {
  const char* name;
  const char* xml;
  const char16_t* section;
  const char16_t* key;
  const char16_t* text;
};

// Prints only the case name, so gtest names a failing case instead of dumping the struct's raw
// bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, FindsTheText) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(Look(c.xml, c.section, c.key), c.text);
}

// Each case pins one lookup rule: the root's name is free, names match case-sensitively, only the
// first matching section and key count, a key with child elements gives empty, entities are
// decoded while CDATA stays literal, comments are dropped, trailing blanks stay, attributes are
// ignored, and a key directly under the root is not found. The lambda names each test after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Rules, LookupTest,
    ::testing::Values(
        LookupCase{"AnyRootName", "<Strings><TaskBar><Exit>Quit</Exit></TaskBar></Strings>", u"TaskBar",
                   u"Exit", u"Quit"},
        LookupCase{"RootLanguage", "<Language><TaskBar><Exit>Quit</Exit></TaskBar></Language>", u"TaskBar",
                   u"Exit", u"Quit"},
        LookupCase{"SectionCaseMatters", "<L><taskbar><Exit>Quit</Exit></taskbar></L>", u"TaskBar", u"Exit",
                   u""},
        LookupCase{"KeyCaseMatters", "<L><TaskBar><exit>Quit</exit></TaskBar></L>", u"TaskBar", u"Exit", u""},
        LookupCase{"FirstOfTwoSections",
                   "<L><BMPMENU><A>one</A></BMPMENU><BMPMENU><A>two</A><B>bee</B></BMPMENU></L>", u"BMPMENU",
                   u"A", u"one"},
        LookupCase{"SecondSectionNeverSearched",
                   "<L><BMPMENU><A>one</A></BMPMENU><BMPMENU><B>bee</B></BMPMENU></L>", u"BMPMENU", u"B",
                   u""},
        LookupCase{"FirstOfTwoKeys", "<L><S><K>1</K><K>2</K></S></L>", u"S", u"K", u"1"},
        LookupCase{"KeyWithChildElements", "<L><S><K>a<b>x</b>c</K></S></L>", u"S", u"K", u""},
        LookupCase{"Ampersand", "<L><S><K>Apps &amp; browser</K></S></L>", u"S", u"K", u"Apps & browser"},
        LookupCase{"OnlyCdata", "<L><S><K><![CDATA[<&amp;>]]></K></S></L>", u"S", u"K", u"<&amp;>"},
        LookupCase{"CommentsLeftOut", "<L><S><K>a<!-- note -->b</K></S></L>", u"S", u"K", u"ab"},
        LookupCase{"TrailingBlankKept", "<L><S><K>Macro </K></S></L>", u"S", u"K", u"Macro "},
        LookupCase{"NestedSection", "<L><S><Other/><S><K>deep</K></S></S></L>", u"S", u"K", u"deep"},
        LookupCase{"KeyOnlyInRoot", "<L><K>x</K><S/></L>", u"S", u"K", u""},
        LookupCase{"MissingSection", "<L><S><K>x</K></S></L>", u"T", u"K", u""},
        LookupCase{"AttributesNotRead", "<L><S><K value='no'>yes</K></S></L>", u"S", u"K", u"yes"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A temporary folder removed with the test, and a writer of files in it.
class TempDir {
 public:
  // Binary mode writes the bytes unchanged, which the UTF-16 and non-ASCII files need.
  fs::path Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_.path() / name, std::ios::binary) << bytes;
    return folder_.path() / name;
  }

 private:
  qm27::testing::TempFolder folder_;
};

// Builds UTF-16LE bytes: the FF FE byte-order mark, then each code unit low byte first. Example:
// U+9000 (退) becomes 00 90.
std::string Utf16LeWithMark(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}

// The first file leaves Exit out, so Exit reads as empty text. The second file has two root
// elements and fails; the report records the failure and its diagnostic, while LanguageText and
// GetLanguageString still give the first file's values.
TEST(LoadLanguageStrings, FillsTheStringsInOrderAndKeepsThemOnFailure) {
  TempDir dir;
  ASSERT_TRUE(LoadLanguageStrings(
      dir.Write("Language.xml",
                "<Language><BMPMENU><MAJOR_FUN_MACRO>Macro</MAJOR_FUN_MACRO>"
                "<MINOR_FUN_MACRO_ITEM>Macro </MINOR_FUN_MACRO_ITEM></BMPMENU>"
                "<TaskBar><OpenDeviceWarning>No mouse</OpenDeviceWarning></TaskBar></Language>")));
  EXPECT_EQ(LanguageText(LanguageId::MAJOR_FUN_MACRO), u"Macro");
  EXPECT_EQ(LanguageText(LanguageId::MINOR_FUN_MACRO_ITEM), u"Macro ");
  EXPECT_EQ(LanguageText(LanguageId::OpenDeviceWarning), u"No mouse");
  EXPECT_EQ(LanguageText(LanguageId::Exit), u"");  // missing: empty, not an error
  EXPECT_EQ(GetLanguageString(u"TaskBar", u"OpenDeviceWarning"), u"No mouse");
  EXPECT_TRUE(LastLanguageLoad().loaded);

  EXPECT_FALSE(LoadLanguageStrings(dir.Write("Two.xml", "<a/><b/>")));
  EXPECT_FALSE(LastLanguageLoad().loaded);
  EXPECT_NE(LastLanguageLoad().diagnostics.find("Root element has sibling"), std::string::npos);
  EXPECT_EQ(LanguageText(LanguageId::OpenDeviceWarning), u"No mouse");
  EXPECT_EQ(GetLanguageString(u"TaskBar", u"OpenDeviceWarning"), u"No mouse");
  EXPECT_FALSE(LoadLanguageStrings("/nonexistent/Language.xml"));
}

// The same text loads from UTF-16LE with a byte-order mark and from UTF-8 without one. E9 80 80 is
// the UTF-8 form of U+9000, so both files give the same character, and the report names the
// encoding it detected.
TEST(LoadLanguageStrings, Utf16WithMarkAndUtf8WithoutOneBothLoad) {
  TempDir dir;
  const std::u16string text = u"<L><TaskBar><Exit>退出</Exit></TaskBar></L>";
  ASSERT_TRUE(LoadLanguageStrings(dir.Write("u16.xml", Utf16LeWithMark(text))));
  EXPECT_EQ(LanguageText(LanguageId::Exit), u"退出");
  EXPECT_EQ(LastLanguageLoad().encoding, "UTF-16LE");
  ASSERT_TRUE(
      LoadLanguageStrings(dir.Write("u8.xml", "<L><TaskBar><Exit>\xE9\x80\x80</Exit></TaskBar></L>")));
  EXPECT_EQ(LanguageText(LanguageId::Exit), u"退");
  EXPECT_EQ(LastLanguageLoad().encoding, "UTF-8");
}

// Pins the table's boundaries (MAJOR keys at 0..21, MINOR keys at 22..47, TaskBar from 48) and
// checks that LanguageId values index the matching key. The pair loop checks that no key name
// appears twice in either section.
TEST(LanguageKeys, FiftyTwoInLoadingOrder) {
  const auto& keys = LanguageKeys();
  EXPECT_EQ(keys[0].key, u"MAJOR_FUN_MACRO");
  EXPECT_EQ(keys[21].key, u"MAJOR_FUN_SHOW_DRIVER");
  EXPECT_EQ(keys[22].key, u"MINOR_FUN_MACRO_ITEM");
  EXPECT_EQ(keys[47].key, u"MINOR_FUN_WINDOWS_BROWSER_FIND");
  EXPECT_EQ(keys[47].section, u"BMPMENU");
  EXPECT_EQ(keys[48].key, u"ShowMainPanel");
  EXPECT_EQ(keys[48].section, u"TaskBar");
  EXPECT_EQ(keys[static_cast<int>(LanguageId::OpenDeviceWarning)].key, u"OpenDeviceWarning");
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i].key, keys[j].key);
}

// The files installed beside the programs carry every string.
class InstalledLanguage : public ::testing::TestWithParam<const char*> {};

// Needs QM27T_RUNTIME_DIR set to the folder that holds the installed files. Each file must give
// all 52 texts non-empty, and the macro item text must end in a blank.
TEST_P(InstalledLanguage, HasAllStrings) {
  const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
  ASSERT_NE(runtime, nullptr);
  ASSERT_TRUE(LoadLanguageStrings(fs::path(runtime) / GetParam())) << LastLanguageLoad().diagnostics;
  for (int i = 0; i < kLanguageStringCount; ++i)
    EXPECT_FALSE(LanguageText(static_cast<LanguageId>(i)).empty()) << i;
  EXPECT_EQ(LanguageText(LanguageId::MINOR_FUN_MACRO_ITEM).back(), u' ');
}

INSTANTIATE_TEST_SUITE_P(Files, InstalledLanguage,
                         ::testing::Values("Language.xml", "languages/en/Language.xml",
                                           "languages/zh_CN/Language.xml"));

// The top-level Language.xml must hold the English texts and the zh_CN file the Chinese ones; the
// second load replaces each checked text.
TEST(InstalledLanguageTexts, EnglishAndChinese) {
  const fs::path runtime = std::getenv("QM27T_RUNTIME_DIR");
  ASSERT_TRUE(LoadLanguageStrings(runtime / "Language.xml"));
  EXPECT_EQ(LanguageText(LanguageId::MAJOR_FUN_LEFT_MOUSE_KEY), u"Left button");
  EXPECT_EQ(LanguageText(LanguageId::MINOR_FUN_MEDIA_FORWARD_KEY), u"Next track");
  EXPECT_EQ(LanguageText(LanguageId::MINOR_FUN_DPI_PLUS), u"DPI up");
  EXPECT_EQ(LanguageText(LanguageId::MAJOR_FUN_WINDOWS), u"Apps & browser");
  EXPECT_EQ(LanguageText(LanguageId::MINOR_FUN_MACRO_ITEM), u"Macro ");
  ASSERT_TRUE(LoadLanguageStrings(runtime / "languages/zh_CN/Language.xml"));
  EXPECT_EQ(LanguageText(LanguageId::MAJOR_FUN_LEFT_MOUSE_KEY), u"左键");
  EXPECT_EQ(LanguageText(LanguageId::Exit), u"退出");
}

}  // namespace
}  // namespace qm27::lang
