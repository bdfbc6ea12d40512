// HID report descriptors for test devices: the QM27T mouse's vendor
// collection, variants that each break one point of the mouse's acceptance
// test, and a keyboard collection to put beside it.
#pragma once

#include <cstdint>
#include <vector>

namespace qm27::testsupport {

using Descriptor = std::vector<uint8_t>;

// Vendor page 0xFFB3 usage 1, report id 0xB3, 7 data bytes in each
// direction (8-byte reports), one input and one output value.
Descriptor MouseVendorDescriptor();

struct MouseDescriptorVariant {
  uint16_t usagePage = 0xFFB3;
  uint8_t usage = 0x01;
  uint8_t reportId = 0xB3;
  uint8_t inputDataBytes = 7;
  uint8_t outputDataBytes = 7;
  uint8_t outputValues = 1;  // output values (each a value cap); the report length stays
};
Descriptor MouseVendorDescriptor(const MouseDescriptorVariant& variant);

// A boot-style keyboard with report id 1 (8-byte input, 1-byte LED output).
Descriptor KeyboardDescriptor();

// Descriptors one after another: several top-level collections.
Descriptor Concat(const Descriptor& first, const Descriptor& second);

}  // namespace qm27::testsupport
