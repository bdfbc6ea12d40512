/*
 * Runs the shared tables of UTF-8 and UTF-16 cases through the codec as parameterised tests, and
 * checks the code points on each side of every change in UTF-8 or UTF-16 length.
 */
#include "qm27/bytes/text_codec.h"

#include <gtest/gtest.h>

#include "qm27/bytes/text_cases.h"

namespace qm27 {
namespace {

using testing::kUtf16Cases;
using testing::kUtf8Cases;
using testing::Utf16Case;
using testing::Utf8Case;

class Utf8Input : public ::testing::TestWithParam<Utf8Case> {};

// One table row fixes both answers, validity and decoding, for the same bytes.
TEST_P(Utf8Input, DecodesWithOneReplacementPerBadByte) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
  EXPECT_EQ(Utf16FromUtf8(c.bytes), c.decoded);
}

TEST(TextCodec, WellFormedTextSurvivesTheRoundTrip) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    if (c.valid) {
      // Only valid cases round-trip; invalid ones have lost their bad bytes to U+FFFD.
      EXPECT_EQ(Utf8FromUtf16(c.decoded), c.bytes);
    }
  }
}

TEST_P(Utf8Input, SequenceLengthCoversTheFirstCharacterOnly) {
  const Utf8Case& c = GetParam();
  char32_t codePoint = 0;
  const size_t length = DecodeUtf8Sequence(c.bytes, codePoint);
  // An empty input, or one whose table decoding starts with U+FFFD, must give length 0 for its
  // first sequence.
  if (c.bytes.empty() || c.decoded.front() == kReplacementCharacter) {
    EXPECT_EQ(length, 0u);
    return;
  }
  ASSERT_GT(length, 0u);
  std::u16string first;
  AppendUtf16(first, codePoint);
  // The first character must match the head of the table's decoding, and decoding just the
  // measured bytes must give that character alone, so the length covers exactly one sequence.
  EXPECT_EQ(first, c.decoded.substr(0, first.size()));
  EXPECT_EQ(Utf16FromUtf8(c.bytes.substr(0, length)), first);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Input, ::testing::ValuesIn(kUtf8Cases),
                         [](const ::testing::TestParamInfo<Utf8Case>& info) {
                           // Test names take only letters, digits and underscores, so every other
                           // character becomes an underscore: "two bytes" becomes two_bytes.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

class Utf16Input : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Input, EncodesWithUnpairedSurrogatesReplaced) {
  const Utf16Case& c = GetParam();
  EXPECT_EQ(Utf8FromUtf16(c.text), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Input, ::testing::ValuesIn(kUtf16Cases),
                         [](const ::testing::TestParamInfo<Utf16Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(TextCodec, CodePointsAtTheEdgesOfEachLength) {
  const struct {
    char32_t codePoint;
    size_t utf8Bytes;
    size_t utf16Units;
  } edges[] = {{0x7F, 1, 1},   {0x80, 2, 1},    {0x7FF, 2, 1},   {0x800, 3, 1},
               {0xFFFF, 3, 1}, {0x10000, 4, 2}, {0x10FFFF, 4, 2}};
  for (const auto& e : edges) {
    SCOPED_TRACE(static_cast<unsigned>(e.codePoint));
    std::string utf8;
    AppendUtf8(utf8, e.codePoint);
    std::u16string utf16;
    AppendUtf16(utf16, e.codePoint);
    EXPECT_EQ(utf8.size(), e.utf8Bytes);
    EXPECT_EQ(utf16.size(), e.utf16Units);
    char32_t decoded = 0;
    EXPECT_EQ(DecodeUtf8Sequence(utf8, decoded), e.utf8Bytes);
    EXPECT_EQ(decoded, e.codePoint);
    size_t i = 0;
    // NextCodePoint must consume the whole encoding, whether one unit or a pair.
    EXPECT_EQ(NextCodePoint(utf16, i), e.codePoint);
    EXPECT_EQ(i, utf16.size());
  }
}

}  // namespace
}  // namespace qm27
