/*
 * Exercises CINIFile and the free parsing helpers against a checked-in Setup.ini fixture and
 * against files written on the fly into a temporary folder. The fixture covers rectangle lists,
 * quoting, comments, case-exact names and image paths. The generated files cover the value length
 * limit, encodings (UTF-8 with and without BOM, UTF-16 in both byte orders, Windows-1252) and
 * bare-CR line ends. The last suite runs the shared text-case table through DecodeIniBytes.
 */
#include "qm27/skin/ini_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "qm27/bytes/text_cases.h"
#include "qm27/fs/testsupport.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27::skin {
namespace {

namespace fs = std::filesystem;

// The fixture folder comes from QM27T_TEST_SOURCE_DIR when it is set, else from the working
// directory.
fs::path SourceDir() {
  const char* dir = std::getenv("QM27T_TEST_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

CINIFile Fixture() { return CINIFile(SourceDir() / "test" / "data" / "Setup.ini"); }

// A temporary folder removed with the test, and a writer of files in it.
class TempDir {
 public:
  fs::path Write(const std::string& name, std::string_view bytes) const {
    fs::path p = folder_.path() / name;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // path is returned and read.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  const fs::path& Path() const { return folder_.path(); }

 private:
  qm27::testing::TempFolder folder_;
};

// A folder and an empty default path both count as not existing.
TEST(CINIFile, ExistsOnlyForRegularFiles) {
  TempDir dir;
  EXPECT_TRUE(Fixture().Exists());
  EXPECT_FALSE(CINIFile(dir.Path() / "missing.ini").Exists());
  EXPECT_FALSE(CINIFile(dir.Path()).Exists());  // a folder
  EXPECT_FALSE(CINIFile().Exists());
}

// One ReadRect expectation: count is how many numbers were read, and fields past it keep their -1
// seed.
struct RectCase {
  const char* key;
  int count;
  SkinRect expected;  // starting from {-1,-1,-1,-1}
};

// Prints only the key, so test names and failure messages stay short.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.key; }

class ReadRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(ReadRectTest, FillsWhatTheListHolds) {
  const RectCase& c = GetParam();
  SkinRect rect{-1, -1, -1, -1};
  EXPECT_EQ(Fixture().ReadRect(kSectionMainWindow, c.key, rect), c.count);
  EXPECT_EQ(rect, c.expected);
}

// In KeyLoadConfigFileRect, the leading comma yields an empty first piece, which parses to 0.
INSTANTIATE_TEST_SUITE_P(
    Setup, ReadRectTest,
    ::testing::Values(RectCase{"KeyApplyRect", 4, {10, 20, 30, 40}},
                      RectCase{"KeyOKRect", 4, {10, 20, 30, 40}},            // spaces after commas
                      RectCase{"KeyCancelRect", 3, {1, 2, 3, -1}},           // three numbers
                      RectCase{"KeyDefaultRect", 3, {1, 2, 3, -1}},          // trailing comma
                      RectCase{"KeyLoadConfigFileRect", 2, {0, 5, -1, -1}},  // leading comma
                      RectCase{"KeyModifyConfigFileRect", 4, {1, 2, 3, 4}},  // overlong list
                      RectCase{"KeyMissingRect", 0, {-1, -1, -1, -1}},
                      RectCase{"DisableImage", 0, {-1, -1, -1, -1}},           // empty value
                      RectCase{"KeySaveConfigFileRect", 0, {-1, -1, -1, -1}},  // commented out, later section
                      RectCase{"KeyCreateConfigFileRect", 4, {7, 8, 9, 10}}),  // first of two keys
    [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.key); });

// Only two slots are offered, so the overlong list stops after two numbers and the -7 guards
// beyond the span remain.
TEST(CINIFile, OverlongListNeverWritesPastTheDestination) {
  std::array<int32_t, 4> guarded{-7, -7, -7, -7};
  EXPECT_EQ(Fixture().ReadNumbers(kSectionMainWindow, "KeyModifyConfigFileRect", std::span(guarded).first(2)),
            2);
  EXPECT_EQ(guarded, (std::array<int32_t, 4>{1, 2, -7, -7}));
}

TEST(CINIFile, StringValues) {
  CINIFile ini = Fixture();
  EXPECT_EQ(ini.ReadString("MainWindow", "NormalImage"), u"skin\\main_normal.png");
  EXPECT_EQ(ini.ReadString("MainWindow", "OverImage"), u"over.png");  // quotes dropped
  EXPECT_EQ(ini.ReadString("MainWindow", "DownImage"), u"down.png");
  // Quotes come off only when both ends match, so a lone leading quote stays.
  EXPECT_EQ(ini.ReadString("MainWindow", "Quoted"), u"\"unbalanced");
  // A semicolon starts a comment only at the beginning of a line; inside a value it is text.
  EXPECT_EQ(ini.ReadString("MainWindow", "Tail"), u"12 ; not a comment");
  EXPECT_EQ(ini.ReadString("MainWindow", "mainwindow"), u"");
  EXPECT_EQ(ini.ReadString("mainwindow", "NormalImage"), u"");  // names are exact
  EXPECT_EQ(ini.ReadString("MainWindow", "normalimage"), u"");
  EXPECT_EQ(ini.ReadString("Nowhere", "NormalImage"), u"");
  EXPECT_EQ(ini.ReadString("LightSettingPage", "Visable"), u"1");
  EXPECT_EQ(ini.ReadString("MainWindow", "; KeySaveConfigFileRect"), u"");
}

TEST(CINIFile, ImagePathsAreRelativeToTheSkinFolder) {
  CINIFile ini = Fixture();
  // The stored backslash becomes a separator, and the path is expected under the folder that holds
  // Setup.ini.
  EXPECT_EQ(ini.ReadImagePath("MainWindow", "NormalImage"),
            SourceDir() / "test" / "data" / "skin" / "main_normal.png");
  // An empty value gives an empty path, not the bare skin folder.
  EXPECT_EQ(ini.ReadImagePath("MainWindow", "DisableImage"), fs::path());
}

TEST(CINIFile, ProductIdIsHexadecimal) {
  CINIFile ini = Fixture();
  EXPECT_EQ(ParseHexNumber(ini.ReadString(kSectionProductID, kProductID)), 0x2a3fu);
  EXPECT_EQ(ParseHexNumber(u"0x1A2b"), 0x1a2bu);
  // Parsing stops at the first non-hex character after the leading space.
  EXPECT_EQ(ParseHexNumber(u"  ff zz"), 0xffu);
  EXPECT_EQ(ParseHexNumber(u"zz"), 0u);
  // Nine hex digits exceed 32 bits, so the value saturates.
  EXPECT_EQ(ParseHexNumber(u"123456789"), 0xFFFFFFFFu);
}

TEST(CINIFile, NumberPieces) {
  EXPECT_EQ(ParseSkinNumber(u"  42"), 42);
  EXPECT_EQ(ParseSkinNumber(u"\t7px"), 7);
  EXPECT_EQ(ParseSkinNumber(u"-5"), 0);  // no digits before the sign stops it
  EXPECT_EQ(ParseSkinNumber(u"x"), 0);
  EXPECT_EQ(ParseSkinNumber(u""), 0);
  // 4294967295 is 0xFFFFFFFF, which reads back as -1 once stored in int32_t.
  EXPECT_EQ(ParseSkinNumber(u"4294967295"), -1);   // stored as signed
  EXPECT_EQ(ParseSkinNumber(u"99999999999"), -1);  // saturates
  // 2147483648 is 0x80000000, the bit pattern of INT32_MIN.
  EXPECT_EQ(ParseSkinNumber(u"2147483648"), INT32_MIN);
}

TEST(CINIFile, SplitRules) {
  std::array<int32_t, 8> out{};
  EXPECT_EQ(SplitNumberList(u"1,2,3,4", out), 4);
  EXPECT_EQ(SplitNumberList(u"1,2,3,", out), 3);
  EXPECT_EQ(SplitNumberList(u",5", out), 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 5);
  // The empty piece before the comma counts as 0; the empty remainder after it is not stored.
  EXPECT_EQ(SplitNumberList(u",", out), 1);
  EXPECT_EQ(SplitNumberList(u"", out), 0);
  // An empty destination ends the loop before any piece is read.
  EXPECT_EQ(SplitNumberList(u"1,2", std::span<int32_t>()), 0);
}

TEST(CINIFile, LongValuesAreCut) {
  TempDir dir;
  std::string value(300, 'a');
  CINIFile ini(dir.Write("long.ini", "[S]\nk=" + value + "\n"));
  // 300 ASCII bytes decode to 300 units and are cut to kMaxStringLength.
  EXPECT_EQ(ini.ReadString("S", "k"), std::u16string(kMaxStringLength, u'a'));
  // A pair of surrogates is never split at the limit.
  std::string emoji = std::string(258, 'b') + "\xF0\x9F\x98\x80";
  CINIFile ini2(dir.Write("long2.ini", "[S]\nk=" + emoji + "\n"));
  EXPECT_EQ(ini2.ReadString("S", "k"), std::u16string(258, u'b'));
}

struct EncodingCase {
  const char* name;
  std::string bytes;
};

std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    // Splits each unit into its low and high byte and writes them in the requested order after the
    // byte-order mark.
    char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(CINIFile, AcceptsTheCommonEncodings) {
  // Every encoding below must decode to the same value, including the characters outside Latin-1.
  const std::u16string text = u"[Main]\r\nName=Grüße 鼠标\r\n";
  const std::string utf8 =
      "[Main]\r\nName=Gr\xC3\xBC\xC3\x9F"
      "e \xE9\xBC\xA0\xE6\xA0\x87\r\n";
  const EncodingCase cases[] = {
      {"utf8", utf8},
      {"utf8-bom", "\xEF\xBB\xBF" + utf8},
      {"utf16le", Utf16(text, false)},
      {"utf16be", Utf16(text, true)},
  };
  TempDir dir;
  for (const auto& c : cases) {
    CINIFile ini(dir.Write(std::string(c.name) + ".ini", c.bytes));
    EXPECT_EQ(ini.ReadString("Main", "Name"), u"Grüße 鼠标") << c.name;
  }
  // Bytes that are not UTF-8 are read as Windows-1252.
  CINIFile legacy(dir.Write("cp1252.ini",
                            "[Main]\nName=Gr\xFC\xDF"
                            "e \x80\n"));
  // The bytes after Gr are not valid UTF-8, so the whole file falls back to Windows-1252.
  EXPECT_EQ(legacy.ReadString("Main", "Name"), u"Grüße €");
}

TEST(CINIFile, LineEndsAndOddLines) {
  TempDir dir;
  // Bare CR separates the lines here. k=outside precedes any header and is ignored, [broken lacks
  // a closing bracket and is skipped, and the indented ;k line is a comment once trimmed. The tabs
  // and spaces around k, = and 3 are trimmed.
  CINIFile ini(dir.Write("odd.ini", "k=outside\r[S]\rNoValue\r[broken\r  ;k=comment\r\tk\t=\t 3 \r[T]\nk=4"));
  EXPECT_EQ(ini.ReadString("S", "k"), u"3");
  EXPECT_EQ(ini.ReadString("S", "NoValue"), u"");
  EXPECT_EQ(ini.ReadString("T", "k"), u"4");  // last line without a line end
  // No header has an empty name, and the key before the first header belongs to no section.
  EXPECT_EQ(ini.ReadString("", "k"), u"");
}

// The shared text cases: a file that is not UTF-8 is read as Windows-1252
// as a whole.
class TextCaseDecoding : public ::testing::TestWithParam<qm27::testing::Utf8Case> {};

TEST_P(TextCaseDecoding, TextThatIsNotUtf8IsWindows1252) {
  const auto& c = GetParam();
  // Each row expects its decoded text when the bytes are valid UTF-8, and its Windows-1252 reading
  // otherwise.
  EXPECT_EQ(DecodeIniBytes(c.bytes), c.valid ? c.decoded : c.asCp1252);
}

INSTANTIATE_TEST_SUITE_P(Table, TextCaseDecoding, ::testing::ValuesIn(qm27::testing::kUtf8Cases),
                         [](const ::testing::TestParamInfo<qm27::testing::Utf8Case>& info) {
                           // Test parameter names may hold only letters, digits and underscores,
                           // so every other character becomes '_'.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace qm27::skin
