// libFuzzer entry: the report descriptor parser must reject any input
// cleanly, and what it accepts must be self-consistent.
#include <cstdlib>

#include "qm27/hid/hid_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<qm27::hid::CollectionCaps> collections;
  std::string error;
  if (!qm27::hid::ParseReportDescriptor(data, size, collections, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const auto& c : collections)
    if (c.block.caps.numberLinkCollectionNodes == 0) std::abort();
  return 0;
}
