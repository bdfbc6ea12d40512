// HID report descriptor parser. It computes the figures a desktop HID parser
// reports for each top-level collection: report lengths (report id byte
// included), link collections, and the button caps, value caps and data
// indices of each report kind.
//
// Caps rules:
// - constant (padding) fields take bits but produce no caps;
// - a field is a button when it is an array or one bit wide, else a value;
// - every usage entry (one Usage, or one Usage Minimum/Maximum pair) of a
//   main item gives one caps record; in a variable item each entry takes
//   one field (a range as many as it spans) and the last entry takes all
//   remaining fields;
// - data indices run on per report kind inside the collection: a caps
//   record takes one per usage it covers.
#include <algorithm>
#include <cstdio>
#include <map>

#include "qm27/hid/hid_platform.h"

namespace qm27::hid {
namespace {

enum ReportKind { kInput = 0, kOutput = 1, kFeature = 2 };

constexpr uint32_t kMaxReportSizeBits = 256;
constexpr uint32_t kMaxReportCount = 0xFFFF;
constexpr uint64_t kMaxReportBytes = 0xFFFE;  // the byte length, id included, must fit 16 bits
constexpr size_t kMaxGlobalStackDepth = 32;
constexpr size_t kMaxCollectionDepth = 64;
constexpr size_t kMaxUsageEntries = 4096;

// Main item data bits.
constexpr uint16_t kMainConstant = 0x01;
constexpr uint16_t kMainVariable = 0x02;
constexpr uint16_t kMainRelative = 0x04;

struct GlobalItems {
  uint16_t usagePage = 0;
  int32_t logicalMin = 0;
  uint32_t reportSize = 0, reportCount = 0;
  uint8_t reportId = 0;
};

struct UsageEntry {
  uint32_t min = 0, max = 0;  // high 16 bits: usage page when given with the usage
  bool isRange = false;
};

struct LocalItems {
  std::vector<UsageEntry> usages;
  bool haveUsageMin = false, haveUsageMax = false;
  uint32_t usageMin = 0, usageMax = 0;
};

struct LinkNode {
  uint16_t index = 0;  // link collection number inside its top-level collection
  uint16_t usage = 0, usagePage = 0;
};

// Counters of one top-level collection while it is being parsed.
struct CollectionBuilder {
  CollectionCaps result;
  std::map<uint8_t, uint64_t> reportBits[3];  // report id -> bits of that report
  uint32_t buttonCaps[3] = {}, valueCaps[3] = {}, dataIndices[3] = {};
  uint32_t linkNodes = 0;
};

class Parser {
 public:
  Parser(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Run(std::vector<CollectionCaps>& out, std::string& error);

 private:
  bool Fail(const std::string& why) {
    char where[48];
    std::snprintf(where, sizeof where, " (item at byte %zu)", itemOffset_);
    error_ = why + where;
    return false;
  }

  bool ParseItem(size_t& pos);
  bool HandleMain(uint8_t tag, uint32_t value);
  bool HandleGlobal(uint8_t tag, uint32_t value, int32_t signedValue, size_t dataSize);
  bool HandleLocal(uint8_t tag, uint32_t value, size_t dataSize);
  bool OpenCollection();
  bool CloseCollection();
  bool AddField(ReportKind kind, uint16_t flags);
  bool AddCaps(ReportKind kind, uint16_t flags, const UsageEntry& entry, uint32_t count, bool isButton);
  uint16_t PageOf(uint32_t extendedUsage) const {
    return extendedUsage > 0xFFFF ? static_cast<uint16_t>(extendedUsage >> 16) : global_.usagePage;
  }

  const uint8_t* data_;
  size_t size_;
  size_t itemOffset_ = 0;
  std::string error_;
  GlobalItems global_;
  std::vector<GlobalItems> globalStack_;
  LocalItems local_;
  std::vector<LinkNode> openCollections_;
  bool usesReportIds_ = false;
  std::vector<CollectionBuilder> done_;
  CollectionBuilder current_;
};

uint32_t UnsignedData(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

int32_t SignedData(uint32_t v, size_t n) {
  if (n == 1) return static_cast<int8_t>(v);
  if (n == 2) return static_cast<int16_t>(v);
  return static_cast<int32_t>(v);
}

bool Parser::ParseItem(size_t& pos) {
  itemOffset_ = pos;
  const uint8_t prefix = data_[pos];
  if (prefix == 0xFE) {  // long item: size byte, tag byte, data; carries nothing we use
    if (pos + 3 > size_ || pos + 3 + data_[pos + 1] > size_) return Fail("truncated long item");
    pos += 3 + data_[pos + 1];
    return true;
  }
  const size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
  if (pos + 1 + dataSize > size_) return Fail("truncated item");
  const uint32_t value = UnsignedData(data_ + pos + 1, dataSize);
  const uint8_t type = (prefix >> 2) & 3;
  const uint8_t tag = prefix >> 4;
  pos += 1 + dataSize;
  switch (type) {
    case 0: return HandleMain(tag, value);
    case 1: return HandleGlobal(tag, value, SignedData(value, dataSize), dataSize);
    case 2: return HandleLocal(tag, value, dataSize);
    default: return Fail("reserved item type");
  }
}

bool Parser::Run(std::vector<CollectionCaps>& out, std::string& error) {
  for (size_t pos = 0; pos < size_;) {
    if (!ParseItem(pos)) {
      error = error_;
      return false;
    }
  }
  itemOffset_ = size_;
  if (!openCollections_.empty()) {
    error = "descriptor ends inside an open collection";
    return false;
  }
  if (done_.empty()) {
    error = "descriptor has no top-level collection";
    return false;
  }
  out.clear();
  for (auto& built : done_) {
    HidCaps& caps = built.result.block.caps;
    uint16_t* lengths[3] = {&caps.inputReportByteLength, &caps.outputReportByteLength,
                            &caps.featureReportByteLength};
    std::vector<uint8_t>* ids[3] = {&built.result.inputReportIds, &built.result.outputReportIds,
                                    &built.result.featureReportIds};
    for (int kind = 0; kind < 3; ++kind) {
      uint64_t longest = 0;
      for (const auto& [id, bits] : built.reportBits[kind]) {
        longest = std::max(longest, 1 + (bits + 7) / 8);
        if (usesReportIds_) ids[kind]->push_back(id);
      }
      *lengths[kind] = static_cast<uint16_t>(longest);
    }
    caps.numberLinkCollectionNodes = static_cast<uint16_t>(built.linkNodes);
    caps.numberInputButtonCaps = static_cast<uint16_t>(built.buttonCaps[kInput]);
    caps.numberInputValueCaps = static_cast<uint16_t>(built.valueCaps[kInput]);
    caps.numberInputDataIndices = static_cast<uint16_t>(built.dataIndices[kInput]);
    caps.numberOutputButtonCaps = static_cast<uint16_t>(built.buttonCaps[kOutput]);
    caps.numberOutputValueCaps = static_cast<uint16_t>(built.valueCaps[kOutput]);
    caps.numberOutputDataIndices = static_cast<uint16_t>(built.dataIndices[kOutput]);
    caps.numberFeatureButtonCaps = static_cast<uint16_t>(built.buttonCaps[kFeature]);
    caps.numberFeatureValueCaps = static_cast<uint16_t>(built.valueCaps[kFeature]);
    caps.numberFeatureDataIndices = static_cast<uint16_t>(built.dataIndices[kFeature]);
    out.push_back(std::move(built.result));
  }
  return true;
}

bool Parser::HandleMain(uint8_t tag, uint32_t value) {
  bool ok = true;
  switch (tag) {
    case 0x8: ok = AddField(kInput, static_cast<uint16_t>(value)); break;
    case 0x9: ok = AddField(kOutput, static_cast<uint16_t>(value)); break;
    case 0xB: ok = AddField(kFeature, static_cast<uint16_t>(value)); break;
    case 0xA: ok = OpenCollection(); break;
    case 0xC: ok = CloseCollection(); break;
    default: ok = Fail("unknown main item"); break;
  }
  local_ = LocalItems{};  // local items end with every main item
  return ok;
}

bool Parser::HandleGlobal(uint8_t tag, uint32_t value, int32_t signedValue, size_t dataSize) {
  switch (tag) {
    case 0x0: global_.usagePage = static_cast<uint16_t>(value); break;
    case 0x1: global_.logicalMin = signedValue; break;
    case 0x2:  // logical maximum, physical minimum and maximum, unit exponent, unit: not kept
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6: break;
    case 0x7:
      if (value > kMaxReportSizeBits) return Fail("report size too large");
      global_.reportSize = value;
      break;
    case 0x8:
      if (dataSize == 0 || value == 0 || value > 0xFF) return Fail("invalid report id");
      global_.reportId = static_cast<uint8_t>(value);
      usesReportIds_ = true;
      break;
    case 0x9:
      if (value > kMaxReportCount) return Fail("report count too large");
      global_.reportCount = value;
      break;
    case 0xA:
      if (globalStack_.size() >= kMaxGlobalStackDepth) return Fail("global item stack too deep");
      globalStack_.push_back(global_);
      break;
    case 0xB:
      if (globalStack_.empty()) return Fail("pop without push");
      global_ = globalStack_.back();
      globalStack_.pop_back();
      break;
    default: return Fail("unknown global item");
  }
  return true;
}

bool Parser::HandleLocal(uint8_t tag, uint32_t value, size_t dataSize) {
  // A usage given in 4 bytes carries its own usage page in the high half;
  // a shorter one takes the usage page that holds at the main item.
  const uint32_t usage = dataSize == 4 ? value : (value & 0xFFFF);
  auto pushRangeWhenComplete = [this]() -> bool {
    if (!local_.haveUsageMin || !local_.haveUsageMax) return true;
    if ((local_.usageMin & 0xFFFF) > (local_.usageMax & 0xFFFF))
      return Fail("usage minimum above usage maximum");
    if (local_.usages.size() >= kMaxUsageEntries) return Fail("too many usages");
    local_.usages.push_back({local_.usageMin, local_.usageMax, true});
    local_.haveUsageMin = local_.haveUsageMax = false;
    return true;
  };
  switch (tag) {
    case 0x0:
      if (local_.usages.size() >= kMaxUsageEntries) return Fail("too many usages");
      local_.usages.push_back({usage, usage, false});
      break;
    case 0x1:
      local_.usageMin = usage;
      local_.haveUsageMin = true;
      return pushRangeWhenComplete();
    case 0x2:
      local_.usageMax = usage;
      local_.haveUsageMax = true;
      return pushRangeWhenComplete();
    case 0x3:  // designator and string index, minimum and maximum: not kept
    case 0x4:
    case 0x5:
    case 0x7:
    case 0x8:
    case 0x9: break;
    case 0xA: break;  // delimiter: alternative usages are all kept
    default: return Fail("unknown local item");
  }
  return true;
}

bool Parser::OpenCollection() {
  if (openCollections_.size() >= kMaxCollectionDepth) return Fail("collections nested too deep");
  const uint32_t usage = local_.usages.empty() ? 0 : local_.usages.front().min;
  if (openCollections_.empty()) current_ = CollectionBuilder{};
  if (current_.linkNodes >= 0xFFFF) return Fail("too many collections");
  LinkNode node;
  node.index = static_cast<uint16_t>(current_.linkNodes++);
  node.usage = static_cast<uint16_t>(usage);
  node.usagePage = PageOf(usage);
  if (openCollections_.empty()) {
    current_.result.block.caps.usage = node.usage;
    current_.result.block.caps.usagePage = node.usagePage;
  }
  openCollections_.push_back(node);
  return true;
}

bool Parser::CloseCollection() {
  if (openCollections_.empty()) return Fail("end collection without an open collection");
  openCollections_.pop_back();
  if (openCollections_.empty()) done_.push_back(std::move(current_));
  return true;
}

bool Parser::AddField(ReportKind kind, uint16_t flags) {
  if (openCollections_.empty()) return Fail("main item outside a collection");
  const uint64_t fieldBits = uint64_t{global_.reportSize} * global_.reportCount;
  uint64_t& bits = current_.reportBits[kind][global_.reportId];
  bits += fieldBits;
  if (1 + (bits + 7) / 8 > kMaxReportBytes) return Fail("report too long");
  if ((flags & kMainConstant) || fieldBits == 0) return true;

  const bool isArray = !(flags & kMainVariable);
  const bool isButton = isArray || global_.reportSize == 1;
  if (local_.usages.empty()) return AddCaps(kind, flags, UsageEntry{}, global_.reportCount, isButton);
  if (isArray) {
    for (const auto& entry : local_.usages)
      if (!AddCaps(kind, flags, entry, global_.reportCount, isButton)) return false;
    return true;
  }
  // Variable item: fields take the usages in order, the last entry repeats.
  uint32_t fieldsLeft = global_.reportCount;
  for (size_t i = 0; i < local_.usages.size() && fieldsLeft > 0; ++i) {
    const auto& entry = local_.usages[i];
    const bool last = i + 1 == local_.usages.size();
    uint32_t span = (entry.max & 0xFFFF) - (entry.min & 0xFFFF) + 1;
    uint32_t fields = last ? fieldsLeft : std::min(fieldsLeft, span);
    if (!AddCaps(kind, flags, entry, fields, isButton)) return false;
    fieldsLeft -= fields;
  }
  return true;
}

bool Parser::AddCaps(ReportKind kind, uint16_t flags, const UsageEntry& entry, uint32_t count,
                     bool isButton) {
  uint32_t& capsCount = isButton ? current_.buttonCaps[kind] : current_.valueCaps[kind];
  if (capsCount >= 0xFFFF) return Fail("too many caps");
  const bool hasUsage = entry.min != 0 || entry.max != 0;
  const uint32_t indices = hasUsage ? (entry.max & 0xFFFF) - (entry.min & 0xFFFF) + 1 : 0;
  uint32_t& nextIndex = current_.dataIndices[kind];
  if (nextIndex + indices > 0xFFFF) return Fail("too many data indices");

  HidFieldCaps caps;
  caps.usagePage = PageOf(entry.min);
  caps.reportId = global_.reportId;
  const LinkNode& link = openCollections_.back();
  caps.linkCollection = link.index;
  caps.linkUsage = link.usage;
  caps.isRange = entry.isRange;
  caps.isAbsolute = !(flags & kMainRelative);
  caps.usageMin = static_cast<uint16_t>(entry.min);
  caps.usageMax = static_cast<uint16_t>(entry.max);
  caps.dataIndexMin = static_cast<uint16_t>(nextIndex);
  caps.dataIndexMax = static_cast<uint16_t>(indices ? nextIndex + indices - 1 : nextIndex);
  if (!isButton) {
    caps.bitSize = static_cast<uint16_t>(global_.reportSize);
    caps.reportCount = static_cast<uint16_t>(count);
    caps.logicalMin = global_.logicalMin;
  }
  nextIndex += indices;

  HidDeviceCaps& block = current_.result.block;
  HidFieldCaps* arrays[2][3] = {{block.inputValueCaps, block.outputValueCaps, block.featureValueCaps},
                                {block.inputButtonCaps, block.outputButtonCaps, block.featureButtonCaps}};
  if (capsCount < kCapsArrayEntries) arrays[isButton ? 1 : 0][kind][capsCount] = caps;
  ++capsCount;
  return true;
}

}  // namespace

bool ParseReportDescriptor(const uint8_t* data, size_t size, std::vector<CollectionCaps>& out,
                           std::string* error) {
  std::string reason;
  if (data == nullptr || size == 0) {
    reason = "empty report descriptor";
  } else {
    Parser parser(data, size);
    std::vector<CollectionCaps> result;
    if (parser.Run(result, reason)) {
      out = std::move(result);
      return true;
    }
  }
  if (error) *error = reason;
  return false;
}

}  // namespace qm27::hid
