/*
 * Tests XmlDocument parsing and navigation. LoadBytes and Load must reject input that is not well
 * formed and report a specific diagnostic; otherwise they build a flat Elements vector whose
 * entries hold parent indexes. Navigation works through a cursor. FindNextChild searches the
 * children of the current element, or the root's children when nothing has been entered, and
 * EnterChild descends into the found child. FindNextElement moves forward among siblings, and
 * ResetPosition returns to the start. ChildText decodes entities and CDATA in the found child.
 * Each Navigation test loads a fresh document, so cursor state never carries between tests.
 */
#include "qm27/xml/xml_document.h"

#include <gtest/gtest.h>

#include <string>

namespace qm27::xml {
namespace {

// Pairs a malformed input with the diagnostic fragment it must produce. The bytes are held in a
// std::string so a case can contain zero bytes.
struct FailureCase {
  const char* name;
  std::string bytes;
  const char* diagnostic;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class LoadFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailureTest, FailsWithItsDiagnostic) {
  const FailureCase& c = GetParam();
  XmlDocument doc;
  EXPECT_FALSE(doc.LoadBytes(c.bytes));
  EXPECT_NE(doc.LoadDiagnostics().find(c.diagnostic), std::string::npos) << doc.LoadDiagnostics();
}

// Offsets point at the '<' of the offending markup; in Crossed, <b> sits at 3 and </a> at 6.
// Name-character errors point at the bad character itself, such as the space at 6 after '<' at 5
// in BadNameStart. OnlyMark and OnlyZeros show that the byte-order mark and zero bytes are removed
// before the empty check.
INSTANTIATE_TEST_SUITE_P(
    NotWellFormed, LoadFailureTest,
    testing::Values(FailureCase{"Empty", "", "0 length \nEmpty document"},
                    FailureCase{"OnlyMark", "\xFF\xFE", "Empty document"},
                    FailureCase{"OnlyZeros", std::string(4, '\0'), "Empty document"},
                    FailureCase{"NoRoot", "just text", "No root element"},
                    FailureCase{"NoRootOnlyComment", "<!-- x --><?pi?>", "No root element"},
                    FailureCase{"TwoRoots", "<a/><b/>", "Root element has sibling"},
                    FailureCase{"StrayEndTag", "<a></b></a>", "No start tag for end tag 'b' at offset 3"},
                    FailureCase{"Crossed", "<a><b></a>",
                                "End tag 'a' at offset 6 does not match start tag 'b' at offset 3"},
                    FailureCase{"NeverEnded", "<a><b></b>", "Element 'a' at offset 0 not ended"},
                    FailureCase{"CaseMatters", "<a></A>", "No start tag for end tag 'A' at offset 3"},
                    FailureCase{"OpenComment", "<a><!-- x</a>", "Comment unterminated at offset 3"},
                    FailureCase{"OpenCdata", "<a><![CDATA[x</a>", "CDATA Section unterminated at offset 3"},
                    FailureCase{"OpenPi", "<a><?pi x</a>", "Processing instruction unterminated at offset 3"},
                    FailureCase{"OpenDoctype", "<!DOCTYPE a [ <!ENTITY x '>'> <a/>",
                                "Doctype unterminated at offset 0"},
                    FailureCase{"OpenEndTag", "<a></a", "Element end tag unterminated at offset 3"},
                    FailureCase{"OpenCommentTag", "<a><!-x</a", "comment tag unterminated at offset 3"},
                    FailureCase{"OpenBangTag", "<a><!x</a", "! tag unterminated at offset 3"},
                    FailureCase{"BadNameStart", "<a>1 < 2</a>", "Incorrect tag name character at offset 6"},
                    FailureCase{"BadNameChar", "<a><b!c/></a>", "Incorrect tag name character at offset 5"},
                    FailureCase{"OpenStartTag", "<a><b x='>'", "Element start tag unterminated at offset 3"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(XmlDocument, MissingFileAndFolderFail) {
  XmlDocument doc;
  EXPECT_FALSE(doc.Load("/nonexistent/Language.xml"));
  // A missing path gives exactly this diagnostic; a directory also fails, with any diagnostic.
  EXPECT_EQ(doc.LoadDiagnostics(), "Cannot open file");
  EXPECT_FALSE(doc.Load(std::filesystem::temp_directory_path()));
}

TEST(XmlDocument, SkipsPrologueMarkup) {
  XmlDocument doc;
  // Quoted attribute values may contain '>' and '</r>' without ending the tag. The declaration,
  // the doctype and the comments add no elements.
  ASSERT_TRUE(
      doc.LoadBytes("<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ELEMENT r ANY> ]>\n"
                    "<!-- head --><r a=\"x>y\" b='</r>'><k>v</k></r>\n<!-- tail -->"))
      << doc.LoadDiagnostics();
  // r is at index 1 and its child k stores parent index 1, so parents are indexes into this same
  // vector.
  ASSERT_EQ(doc.Elements().size(), 3u);
  EXPECT_EQ(doc.Elements()[1].name, u"r");
  EXPECT_EQ(doc.Elements()[2].parent, 1u);
}

class Navigation : public testing::Test {
 protected:
  // Two BMPMENU sections with TaskBar between them test forward-only sibling searches. The
  // repeated A tests the order of same-named children.
  void SetUp() override {
    ASSERT_TRUE(
        doc.LoadBytes("<Root>"
                      "<BMPMENU><A>first</A><B><C>deep</C></B><A>second</A></BMPMENU>"
                      "<TaskBar><Exit>Quit</Exit></TaskBar>"
                      "<BMPMENU><Z>never</Z></BMPMENU>"
                      "</Root>"))
        << doc.LoadDiagnostics();
  }
  XmlDocument doc;
};

TEST_F(Navigation, FindNextChildStartsAtTheRootsChildren) {
  EXPECT_TRUE(doc.FindNextChild(u"TaskBar"));
  // An element that holds child elements gives empty text, not the text of its children.
  EXPECT_EQ(doc.ChildText(), u"");  // has a child element
  EXPECT_TRUE(doc.EnterChild());
  EXPECT_TRUE(doc.FindNextChild(u"Exit"));
  EXPECT_EQ(doc.ChildText(), u"Quit");
}

TEST_F(Navigation, SiblingsInOrderAndFailureChangesNothing) {
  ASSERT_TRUE(doc.FindNextChild(u"BMPMENU"));
  ASSERT_TRUE(doc.EnterChild());
  ASSERT_TRUE(doc.FindNextChild(u"A"));
  EXPECT_EQ(doc.ChildText(), u"first");
  // A failed search leaves the found child unchanged, so ChildText still returns the earlier
  // match.
  EXPECT_FALSE(doc.FindNextChild(u"C"));  // not a child of BMPMENU
  EXPECT_EQ(doc.ChildText(), u"first");
  // The search resumes after the current found child, passing B to reach the second A.
  ASSERT_TRUE(doc.FindNextChild(u"A"));
  EXPECT_EQ(doc.ChildText(), u"second");
  EXPECT_FALSE(doc.FindNextChild(u"A"));
  EXPECT_EQ(doc.ChildText(), u"second");
}

TEST_F(Navigation, FindNextElementWalksSiblingsOfTheCurrentElement) {
  // With no position set, FindNextElement finds the root, and the root has no siblings.
  ASSERT_TRUE(doc.FindNextElement());   // the root
  EXPECT_FALSE(doc.FindNextElement());  // it has no sibling
  ASSERT_TRUE(doc.FindNextChild(u"BMPMENU"));
  ASSERT_TRUE(doc.EnterChild());                 // current = first BMPMENU
  EXPECT_TRUE(doc.FindNextElement(u"BMPMENU"));  // the second one
  EXPECT_TRUE(doc.FindNextChild());
  EXPECT_EQ(doc.ChildText(), u"never");
  // FindNextElement searches only forward, and TaskBar comes before the second BMPMENU.
  EXPECT_FALSE(doc.FindNextElement(u"TaskBar"));  // only later siblings
}

TEST_F(Navigation, EnterWithoutChildThenFindFromTheFirst) {
  ASSERT_TRUE(doc.FindNextChild(u"BMPMENU"));
  ASSERT_TRUE(doc.EnterChild());
  ASSERT_TRUE(doc.EnterChild());  // no child chosen: current becomes 0 below BMPMENU
  // From the first child A, FindNextElement moves on to its later sibling B.
  EXPECT_TRUE(doc.FindNextElement(u"B"));
  EXPECT_TRUE(doc.FindNextChild(u"C"));
  EXPECT_EQ(doc.ChildText(), u"deep");
  doc.ResetPosition();
  EXPECT_EQ(doc.ChildText(), u"");
  // Nothing is loaded in a default-constructed document, so both calls fail.
  EXPECT_FALSE(XmlDocument().EnterChild());
  EXPECT_FALSE(XmlDocument().FindNextChild());
}

struct TextCase {
  const char* name;
  const char* content;
  std::u16string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ChildTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ChildTextTest, DecodesContent) {
  const TextCase& c = GetParam();
  XmlDocument doc;
  // Each content is wrapped in <r><k>…</k></r>, so the same lookup reaches it.
  ASSERT_TRUE(doc.LoadBytes(std::string("<r><k>") + c.content + "</k></r>")) << doc.LoadDiagnostics();
  ASSERT_TRUE(doc.FindNextChild(u"k"));
  EXPECT_EQ(doc.ChildText(), c.text);
}

// Character references must name a code point from 1 to 0x10FFFF that is not a surrogate;
// otherwise they stay as written. Entity names match in any case. A reference of up to nine
// characters between & and ; decodes, so &#00000065; (9) works but &abcdefghij; (10) stays
// literal. An & with no closing ; or with an unknown name stays literal. CDATA is kept raw,
// comments and processing instructions drop out, and whitespace is kept.
INSTANTIATE_TEST_SUITE_P(
    Content, ChildTextTest,
    testing::Values(TextCase{"Amp", "Tom &amp; Jerry", u"Tom & Jerry"},
                    TextCase{"Xml5", "&lt;&gt;&quot;&apos;&amp;", u"<>\"'&"},
                    TextCase{"Html", "&nbsp;&copy;&euro;&Aacute;&aacute;&hearts;", u"\u00A0©€Áá♥"},
                    TextCase{"NameCase", "&AMP;&Nbsp;", u"&\u00A0"},
                    TextCase{"Decimal", "&#65;&#0020013;", u"A中"},
                    TextCase{"Hex", "&#x41;&#X4e2d;&#x1F600;", u"A中\U0001F600"},
                    TextCase{"Zero", "&#0;&#x0;", u"&#0;&#x0;"},
                    TextCase{"TooBig", "&#x110000;&#xD800;", u"&#x110000;&#xD800;"},
                    TextCase{"Unknown", "&bogus; &amp", u"&bogus; &amp"},
                    TextCase{"TooLong", "&abcdefghij;", u"&abcdefghij;"},
                    TextCase{"NineChars", "&#00000065;", u"A"}, TextCase{"Empty", "&;", u"&;"},
                    TextCase{"Nested", "&a&amp;", u"&a&"},
                    TextCase{"Cdata", "<![CDATA[<b>&amp;</b>]]>", u"<b>&amp;</b>"},
                    TextCase{"CdataAndText", "a<![CDATA[&]]>b&amp;", u"a&b&"},
                    TextCase{"CommentAndPi", "a<!-- c -->b<?pi x?>c", u"abc"},
                    TextCase{"WhiteKept", "\r\n  two  lines\t\n", u"\r\n  two  lines\t\n"},
                    TextCase{"EmptyElement", "", u""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(XmlDocument, SelfClosingKeyHasNoText) {
  XmlDocument doc;
  // A self-closing k counts as a child with empty text, and the next search moves on to the
  // following k.
  ASSERT_TRUE(doc.LoadBytes("<r><k/><k>x</k></r>"));
  ASSERT_TRUE(doc.FindNextChild(u"k"));
  EXPECT_EQ(doc.ChildText(), u"");
  ASSERT_TRUE(doc.FindNextChild(u"k"));
  EXPECT_EQ(doc.ChildText(), u"x");
}

TEST(XmlDocument, DeepNestingIsNoProblem) {
  std::string deep;
  // 100000 nested d elements plus the extra entry at index 0 seen above make 100001. The load must
  // succeed at this depth.
  for (int i = 0; i < 100000; ++i) deep += "<d>";
  for (int i = 0; i < 100000; ++i) deep += "</d>";
  XmlDocument doc;
  EXPECT_TRUE(doc.LoadBytes(deep));
  EXPECT_EQ(doc.Elements().size(), 100001u);
}

}  // namespace
}  // namespace qm27::xml
