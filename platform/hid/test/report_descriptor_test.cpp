/*
 * Checks ParseReportDescriptor against figures worked out by hand. A parameterized table compares
 * every top-level collection's lengths and counts. Direct tests inspect single caps records,
 * report-id lists, the global push/pop stack and the limit on filled records. A second table feeds
 * malformed descriptors, each of which must fail with a message and leave the output vector as it
 * was. A sweep over every prefix of kComposite checks which truncations still parse, and how many
 * collections they give.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "qm27/hid/hid_platform.h"
#include "qm27/hid/test_descriptors.h"

namespace qm27::hid {
namespace {

using testing::kBootMouse;
using testing::kComposite;
using testing::kKeyboardWithReportId;
using testing::kVendor8Byte;

// Figures of one top-level collection, worked out by hand from the descriptor.
struct Figures {
  // The rows below fill Figures by position, so reordering these fields would silently shift every
  // expected number in the table.
  uint16_t usagePage, usage;
  uint16_t inLength, outLength, featureLength;
  uint16_t links;
  uint16_t inButtons, inValues, inIndices;
  uint16_t outButtons, outValues, outIndices;
  uint16_t featureButtons, featureValues, featureIndices;
};

// name becomes the test-name suffix. descriptor points at a shared fixture that outlives the
// parameters. collections holds one Figures per top-level collection, in descriptor order.
struct DescriptorCase {
  const char* name;
  const std::vector<uint8_t>* descriptor;
  std::vector<Figures> collections;
};

class DescriptorTable : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorTable, GivesTheFiguresOfEachTopLevelCollection) {
  const auto& param = GetParam();
  std::vector<CollectionCaps> parsed;
  std::string error;
  ASSERT_TRUE(ParseReportDescriptor(param.descriptor->data(), param.descriptor->size(), parsed, &error))
      << error;
  // ASSERT stops the test on a count mismatch, so the loop below never indexes past either vector.
  ASSERT_EQ(parsed.size(), param.collections.size());
  for (size_t i = 0; i < parsed.size(); ++i) {
    // Numbers collections from 1, so a failure message names the collection as a person would
    // count it.
    SCOPED_TRACE("collection " + std::to_string(i + 1));
    const HidCaps& c = parsed[i].block.caps;
    const Figures& f = param.collections[i];
    EXPECT_EQ(c.usagePage, f.usagePage);
    EXPECT_EQ(c.usage, f.usage);
    EXPECT_EQ(c.inputReportByteLength, f.inLength);
    EXPECT_EQ(c.outputReportByteLength, f.outLength);
    EXPECT_EQ(c.featureReportByteLength, f.featureLength);
    EXPECT_EQ(c.numberLinkCollectionNodes, f.links);
    EXPECT_EQ(c.numberInputButtonCaps, f.inButtons);
    EXPECT_EQ(c.numberInputValueCaps, f.inValues);
    EXPECT_EQ(c.numberInputDataIndices, f.inIndices);
    EXPECT_EQ(c.numberOutputButtonCaps, f.outButtons);
    EXPECT_EQ(c.numberOutputValueCaps, f.outValues);
    EXPECT_EQ(c.numberOutputDataIndices, f.outIndices);
    EXPECT_EQ(c.numberFeatureButtonCaps, f.featureButtons);
    EXPECT_EQ(c.numberFeatureValueCaps, f.featureValues);
    EXPECT_EQ(c.numberFeatureDataIndices, f.featureIndices);
  }
}

// Each row reads against Figures by position. In the BootMouse row, 1 and 2 are usage page and
// usage, 4 is inLength, 2 is links, then 1 button caps, 2 value caps and 5 data indices.
INSTANTIATE_TEST_SUITE_P(
    RealWorld, DescriptorTable,
    ::testing::Values(
        // 3 + 5 + 16 bits = 3 bytes, + the zero id byte; buttons 0-2, X 3, Y 4.
        DescriptorCase{"BootMouse", &kBootMouse, {{1, 2, 4, 0, 0, 2, 1, 2, 5, 0, 0, 0, 0, 0, 0}}},
        // in: 8 + 8 + 48 bits + id = 9; out: 5 + 3 bits + id = 2; indices 8 + 102, 5.
        DescriptorCase{"KeyboardWithReportId",
                       &kKeyboardWithReportId,
                       {{1, 6, 9, 2, 0, 1, 2, 0, 110, 1, 0, 5, 0, 0, 0}}},
        DescriptorCase{"Vendor8Byte", &kVendor8Byte, {{0xFFB3, 1, 8, 8, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0}}},
        // mouse: 5 + 3 + 32 + 8 bits + id = 7; consumer: 16 bits + id = 3, 0x23D usages;
        // vendor: feature 24 bits + id = 4, two usages for three fields = two caps.
        DescriptorCase{"Composite",
                       &kComposite,
                       {{1, 2, 7, 0, 0, 2, 1, 3, 8, 0, 0, 0, 0, 0, 0},
                        {0x0C, 1, 3, 0, 0, 1, 1, 0, 0x23D, 0, 0, 0, 0, 0, 0},
                        {0xFFB3, 1, 8, 8, 4, 1, 0, 1, 1, 0, 1, 1, 0, 2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses EXPECT rather than ASSERT, so a failed parse is recorded but the helper still returns what
// was produced. Callers that index the result should check its size first, as the mouse check
// below does.
std::vector<CollectionCaps> Parse(const std::vector<uint8_t>& d) {
  std::vector<CollectionCaps> out;
  std::string error;
  EXPECT_TRUE(ParseReportDescriptor(d.data(), d.size(), out, &error)) << error;
  return out;
}

// Beyond the counts, checks the contents of individual records: ranges, data indices, link
// collection, logical minimum, and which report ids each collection lists.
TEST(ReportDescriptor, CapsRecordsCarryUsagePageReportIdAndLink) {
  auto mouse = Parse(kBootMouse);
  ASSERT_EQ(mouse.size(), 1u);
  const HidDeviceCaps& m = mouse[0].block;
  EXPECT_EQ(m.inputButtonCaps[0].usagePage, 9);
  EXPECT_TRUE(m.inputButtonCaps[0].isRange);
  EXPECT_EQ(m.inputButtonCaps[0].usageMin, 1);
  EXPECT_EQ(m.inputButtonCaps[0].usageMax, 3);
  EXPECT_EQ(m.inputButtonCaps[0].dataIndexMax, 2);
  EXPECT_EQ(m.inputButtonCaps[0].linkCollection, 1);  // inside the physical collection
  EXPECT_EQ(m.inputButtonCaps[0].linkUsage, 1);
  EXPECT_EQ(m.inputValueCaps[1].usageMin, 0x31);
  EXPECT_EQ(m.inputValueCaps[1].dataIndexMin, 4);
  EXPECT_EQ(m.inputValueCaps[1].logicalMin, -127);
  EXPECT_FALSE(m.inputValueCaps[1].isAbsolute);
  EXPECT_EQ(m.inputValueCaps[2].usagePage, 0);  // beyond the count: zero
  EXPECT_TRUE(mouse[0].inputReportIds.empty());

  // Copies the first collection; kVendor8Byte has exactly one, per the table above.
  auto vendor = Parse(kVendor8Byte)[0];
  EXPECT_EQ(vendor.block.outputValueCaps[0].usagePage, 0xFFB3);
  EXPECT_EQ(vendor.block.outputValueCaps[0].reportId, 0xB3);
  EXPECT_EQ(vendor.block.outputValueCaps[0].reportCount, 7);
  EXPECT_EQ(vendor.block.outputValueCaps[0].bitSize, 8);
  EXPECT_EQ(vendor.outputReportIds, std::vector<uint8_t>{0xB3});

  // Each of the three collections of kComposite reports under its own id, and the id lands only in
  // the list for its report kind.
  auto composite = Parse(kComposite);
  EXPECT_EQ(composite[0].inputReportIds, std::vector<uint8_t>{1});
  EXPECT_EQ(composite[1].inputReportIds, std::vector<uint8_t>{2});
  EXPECT_EQ(composite[2].featureReportIds, std::vector<uint8_t>{0xB4});
  EXPECT_EQ(composite[2].block.featureValueCaps[0].reportCount, 1);
  EXPECT_EQ(composite[2].block.featureValueCaps[1].reportCount, 2);  // last usage repeats
  EXPECT_EQ(composite[2].block.featureValueCaps[1].usageMin, 5);
}

// The value caps count still says six. Record 3, the fourth, carries the fourth usage and data
// index 3, since indices are numbered from 0 in field order.
TEST(ReportDescriptor, FillsFourCapsRecordsAndCountsTheRest) {
  // Six values in one variable item, each with its own usage.
  const std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x10,
                                  0x09, 0x11, 0x09, 0x12, 0x09, 0x13, 0x09, 0x14, 0x09,
                                  0x15, 0x75, 0x08, 0x95, 0x06, 0x81, 0x02, 0xC0};
  auto c = Parse(d)[0].block;
  EXPECT_EQ(c.caps.numberInputValueCaps, 6);
  EXPECT_EQ(c.caps.numberInputDataIndices, 6);
  EXPECT_EQ(c.inputValueCaps[3].usageMin, 0x13);
  EXPECT_EQ(c.inputValueCaps[3].dataIndexMin, 3);
}

TEST(ReportDescriptor, ExtendedUsagesAndGlobalStack) {
  const std::vector<uint8_t> d = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,
                                  0xA4,                          // push: usage page 1, size 0
                                  0x06, 0x00, 0xFF,              // vendor page
                                  0x0B, 0x30, 0x00, 0x01, 0x00,  // usage X of page 1, given in full
                                  0x75, 0x10, 0x95, 0x01, 0x81, 0x02,
                                  0xB4,  // pop: back to page 1, size 0
                                  0x09, 0x31, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};
  // Both values must come out on page 1: the first because its usage names its page in full, the
  // second because the pop restored the pushed page.
  auto c = Parse(d)[0].block;
  EXPECT_EQ(c.caps.numberInputValueCaps, 2);
  EXPECT_EQ(c.inputValueCaps[0].usagePage, 1);
  EXPECT_EQ(c.inputValueCaps[0].usageMin, 0x30);
  EXPECT_EQ(c.inputValueCaps[1].usagePage, 1);
  EXPECT_EQ(c.caps.inputReportByteLength, 4);  // 16 + 8 bits + zero id byte
}

// The descriptor is held by value, so each case owns its bytes.
struct MalformedCase {
  const char* name;
  std::vector<uint8_t> descriptor;
};

class MalformedDescriptor : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDescriptor, FailsWithAReason) {
  const auto& d = GetParam().descriptor;
  // Starts with one element so the test can see that a failed parse neither clears nor appends.
  std::vector<CollectionCaps> out(1);  // must stay untouched
  std::string error;
  EXPECT_FALSE(ParseReportDescriptor(d.data(), d.size(), out, &error));
  // A failure must always explain itself through the error string.
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(out.size(), 1u);
}

// The lambda turns each case name into the test-name suffix, so the names must stay unique and be
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedDescriptor,
    ::testing::Values(
        MalformedCase{"Empty", {}},
        MalformedCase{"TruncatedItem", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26, 0xFF}},
        MalformedCase{"TruncatedLongItem", {0xFE, 0x10, 0x00, 0x01}},
        MalformedCase{"CollectionNotClosed", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xA1, 0x00, 0xC0}},
        MalformedCase{"EndWithoutCollection", {0x05, 0x01, 0xC0}},
        MalformedCase{"MainItemOutsideCollection", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
        MalformedCase{"NoCollection", {0x05, 0x01, 0x09, 0x02}},
        MalformedCase{"ReportIdZero", {0xA1, 0x01, 0x85, 0x00, 0xC0}},
        MalformedCase{"PopWithoutPush", {0xB4}},
        MalformedCase{"HugeReportSize", {0xA1, 0x01, 0x77, 0x00, 0x00, 0x01, 0x00, 0xC0}},
        MalformedCase{"HugeReport", {0xA1, 0x01, 0x75, 0xFF, 0x96, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02, 0xC0}},
        MalformedCase{"UsageRangeBackwards", {0xA1, 0x01, 0x19, 0x05, 0x29, 0x01, 0xC0}},
        MalformedCase{"ReservedItemType", {0x0C, 0xA1, 0x01, 0xC0}},
        MalformedCase{"TooManyDataIndices", {0xA1, 0x01, 0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x75, 0x08, 0x95,
                                             0x01, 0x81, 0x00, 0x19, 0x00, 0x29, 0x01, 0x81, 0x00, 0xC0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDescriptor, PrefixesGiveOnlyTheCollectionsTheyComplete) {
  // The mouse collection ends at byte 66, the consumer collection at byte 91;
  // a prefix is well-formed when it ends on an item boundary outside any
  // collection, after at least one collection.
  const std::vector<size_t> wellFormed = {66, 68, 70, 91, 94, 96};
  // n starts at 0, and the empty prefix must fail like the Empty case. The loop stops short of the
  // full size, so the prefixes never include the third collection complete. No error pointer is
  // passed, so that argument is optional.
  for (size_t n = 0; n < kComposite.size(); ++n) {
    std::vector<CollectionCaps> out;
    const bool ok = ParseReportDescriptor(kComposite.data(), n, out);
    const bool expected = std::find(wellFormed.begin(), wellFormed.end(), n) != wellFormed.end();
    EXPECT_EQ(ok, expected) << "prefix of " << n << " bytes";
    if (ok) {
      // Prefixes from byte 91 on hold both the mouse and the consumer collection; shorter
      // well-formed ones hold only the mouse.
      EXPECT_EQ(out.size(), n < 91 ? 1u : 2u);
    }
  }
}

}  // namespace
}  // namespace qm27::hid
