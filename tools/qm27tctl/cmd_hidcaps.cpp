// qm27tctl hid-caps FILE|PATH [--json]: the capability block(s) the HID
// parser computes from a raw report descriptor file, a hidraw node or a
// virtual device, so a user whose mouse is not found can see why.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "qm27/hid/hid_platform.h"

namespace qm27::cli {
namespace {

// Upper size limit for a descriptor taken from a regular file. A larger file is rejected with
// kExitBadFile.
constexpr size_t kMaxDescriptorFile = 64 * 1024;

// Load fills this. For a file, only the descriptor is set. For a device, the attributes are also
// set, and isDevice makes the printers show the ids and the "#colNN" paths.
struct Source {
  bool isDevice = false;
  hid::HidAttributes attributes;
  std::vector<uint8_t> descriptor;
};

// stat follows symlinks, so a link to a regular file counts as a file. A missing path returns
// false and is tried as a device.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Returns kExitOk, or an exit code whose message Fail or FailLink has already printed. A regular
// file is taken whole as raw descriptor bytes. Anything else, including a path that does not
// exist, goes to hid::ReadReportDescriptor.
int Load(const std::string& path, Source& source) {
  if (IsRegularFile(path)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(kExitBadFile, path + ": cannot read the file");
    // Binary mode and istreambuf_iterator copy every byte unchanged, including newline and zero
    // bytes.
    source.descriptor.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (source.descriptor.size() > kMaxDescriptorFile)
      return Fail(kExitBadFile, path + ": too large for a report descriptor");
    return kExitOk;
  }
  source.isDevice = true;
  // Only the two results below get their own messages. Every other platform result is turned into
  // a link failure by LinkFailureOfResult.
  switch (const int result = hid::ReadReportDescriptor(path, source.attributes, source.descriptor)) {
    case hid::kOk: return kExitOk;
    case hid::kErrFileNotFound: return Fail(kExitBadFile, path + ": no such file or device");
    // Here kErrNotEnoughMemory is reported as a path whose report descriptor could not be read.
    case hid::kErrNotEnoughMemory:
      return Fail(kExitBadFile, path + ": cannot read its report descriptor (not a HID device)");
    default: return FailLink(path, LinkFailureOfResult(result));
  }
}

void PrintFieldCaps(const char* name, const hid::HidFieldCaps* caps, size_t count) {
  // The parser's count can be larger than kCapsArrayEntries. Entries past that limit are never
  // read or printed.
  for (size_t i = 0; i < count && i < hid::kCapsArrayEntries; ++i)
    std::printf("  %s[%zu]: usagePage 0x%04X reportId 0x%02X usage 0x%04X..0x%04X\n", name, i,
                caps[i].usagePage, caps[i].reportId, caps[i].usageMin, caps[i].usageMax);
}

// index is zero-based, but the output counts from 1. For example, index 0 of total 3 prints
// "collection 1 of 3" and, for a device, " (PATH#col01)".
void PrintText(const std::string& path, const Source& source, const hid::CollectionCaps& c, size_t index,
               size_t total) {
  const hid::HidCaps& k = c.block.caps;
  std::printf("collection %zu of %zu", index + 1, total);
  // The "#colNN" suffix appears only for a device with more than one collection. It is the path
  // form RunHidCaps accepts for showing a single collection.
  if (source.isDevice && total > 1) std::printf(" (%s#col%02zu)", path.c_str(), index + 1);
  std::printf("\n");
  if (source.isDevice)
    std::printf("  vendorId 0x%04X productId 0x%04X versionNumber 0x%04X\n", source.attributes.vendorId,
                source.attributes.productId, source.attributes.versionNumber);
  std::printf("  usagePage 0x%04X usage 0x%04X\n", k.usagePage, k.usage);
  std::printf("  reportByteLength input %u output %u feature %u\n", k.inputReportByteLength,
              k.outputReportByteLength, k.featureReportByteLength);
  std::printf("  numberLinkCollectionNodes %u\n", k.numberLinkCollectionNodes);
  std::printf("  input   buttonCaps %u valueCaps %u dataIndices %u\n", k.numberInputButtonCaps,
              k.numberInputValueCaps, k.numberInputDataIndices);
  std::printf("  output  buttonCaps %u valueCaps %u dataIndices %u\n", k.numberOutputButtonCaps,
              k.numberOutputValueCaps, k.numberOutputDataIndices);
  std::printf("  feature buttonCaps %u valueCaps %u dataIndices %u\n", k.numberFeatureButtonCaps,
              k.numberFeatureValueCaps, k.numberFeatureDataIndices);
  PrintFieldCaps("inputButtonCaps", c.block.inputButtonCaps, k.numberInputButtonCaps);
  PrintFieldCaps("inputValueCaps", c.block.inputValueCaps, k.numberInputValueCaps);
  PrintFieldCaps("outputButtonCaps", c.block.outputButtonCaps, k.numberOutputButtonCaps);
  PrintFieldCaps("outputValueCaps", c.block.outputValueCaps, k.numberOutputValueCaps);
  PrintFieldCaps("featureButtonCaps", c.block.featureButtonCaps, k.numberFeatureButtonCaps);
  PrintFieldCaps("featureValueCaps", c.block.featureValueCaps, k.numberFeatureValueCaps);
}

// Writes one JSON object and puts indent before each of its lines. The object ends at "}" without
// a newline, so the caller adds the separator and the line end.
void PrintJson(const hid::CollectionCaps& c, const char* indent) {
  const hid::HidCaps& k = c.block.caps;
  std::printf("%s{\n", indent);
  // Every field line ends in a comma. This is valid because the outputValueCaps array always
  // follows as the last member.
  auto field = [indent](const char* name, unsigned value) {
    std::printf("%s  \"%s\": %u,\n", indent, name, value);
  };
  field("usagePage", k.usagePage);
  field("usage", k.usage);
  field("inputReportByteLength", k.inputReportByteLength);
  field("outputReportByteLength", k.outputReportByteLength);
  field("featureReportByteLength", k.featureReportByteLength);
  field("numberLinkCollectionNodes", k.numberLinkCollectionNodes);
  field("numberInputButtonCaps", k.numberInputButtonCaps);
  field("numberInputValueCaps", k.numberInputValueCaps);
  field("numberInputDataIndices", k.numberInputDataIndices);
  field("numberOutputButtonCaps", k.numberOutputButtonCaps);
  field("numberOutputValueCaps", k.numberOutputValueCaps);
  field("numberOutputDataIndices", k.numberOutputDataIndices);
  field("numberFeatureButtonCaps", k.numberFeatureButtonCaps);
  field("numberFeatureValueCaps", k.numberFeatureValueCaps);
  field("numberFeatureDataIndices", k.numberFeatureDataIndices);
  std::printf("%s  \"outputValueCaps\": [", indent);
  // As in PrintFieldCaps, the count is capped at kCapsArrayEntries. JSON lists only the output
  // value caps, as usagePage and reportId pairs.
  const size_t shown = std::min<size_t>(k.numberOutputValueCaps, hid::kCapsArrayEntries);
  for (size_t i = 0; i < shown; ++i)
    std::printf("%s{\"usagePage\": %u, \"reportId\": %u}", i ? ", " : "",
                c.block.outputValueCaps[i].usagePage, c.block.outputValueCaps[i].reportId);
  std::printf("]\n%s}", indent);
}

int RunHidCaps(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  const bool json = TakeFlag(args, "--json");
  // After --json, exactly one positional argument must remain. A word starting with '-' is an
  // unknown option, and an empty word is refused.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Fail(kExitUsage, "usage: qm27tctl hid-caps FILE|PATH [--json]");
  const std::string& path = args[0];
  Source source;
  // Load has already printed its message, so its exit code is passed on unchanged.
  if (int result = Load(path, source); result != kExitOk) return result;

  std::vector<hid::CollectionCaps> collections;
  std::string error;
  // On failure, error holds the parser's reason, which is appended to the message.
  if (!hid::ParseReportDescriptor(source.descriptor.data(), source.descriptor.size(), collections, &error))
    return Fail(kExitBadFile, path + ": malformed report descriptor: " + error);
  // An interface path "NODE#colNN" shows that collection only.
  size_t first = 0, last = collections.size();
  // The suffix only counts for a device. A regular file whose name contains "#col" still shows
  // every collection.
  if (source.isDevice && path.find("#col") != std::string::npos) {
    // hid::CollectionIndexOfPath takes the index from the path. An index at or past the number of
    // parsed collections fails with kExitNoMouse and gives the count.
    first = hid::CollectionIndexOfPath(path);
    if (first >= collections.size())
      return Fail(kExitNoMouse,
                  path + ": the device has " + std::to_string(collections.size()) + " collection(s)");
    last = first + 1;
  }

  if (!json) {
    for (size_t i = first; i < last; ++i) PrintText(path, source, collections[i], i, collections.size());
  } else if (last - first == 1) {
    PrintJson(collections[first], "");
    std::printf("\n");
  } else {
    std::printf("[\n");
    for (size_t i = first; i < last; ++i) {
      PrintJson(collections[i], "  ");
      std::printf(i + 1 < last ? ",\n" : "\n");
    }
    std::printf("]\n");
  }
  return kExitOk;
}

const CommandRegistration kRegistration{
    {"hid-caps", "hid-caps FILE|PATH [--json]  capability block of a report descriptor file or HID interface",
     RunHidCaps}};

}  // namespace
}  // namespace qm27::cli
