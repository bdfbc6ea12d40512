#include "qm27/testsupport/descriptors.h"

namespace qm27::testsupport {

Descriptor MouseVendorDescriptor() { return MouseVendorDescriptor(MouseDescriptorVariant{}); }

Descriptor MouseVendorDescriptor(const MouseDescriptorVariant& v) {
  Descriptor d = {
      0x06,
      static_cast<uint8_t>(v.usagePage),
      static_cast<uint8_t>(v.usagePage >> 8),  // usage page
      0x09,
      v.usage,  // usage
      0xA1,
      0x01,  // collection (application)
      0x85,
      v.reportId,  //   report id
      0x15,
      0x00,  //   logical minimum 0
      0x26,
      0xFF,
      0x00,  //   logical maximum 255
      0x75,
      0x08,  //   report size 8
      0x09,
      0x01,  //   usage 1
      0x95,
      v.inputDataBytes,  //   report count
      0x81,
      0x02,  //   input (data, variable, absolute)
  };
  for (uint8_t i = 0; i < v.outputValues; ++i) {
    // Extra values take one byte each from the first, so the length stays.
    uint8_t count = i == 0 ? static_cast<uint8_t>(v.outputDataBytes - (v.outputValues - 1)) : 1;
    Descriptor item = {0x09, static_cast<uint8_t>(0x01 + i),  // usage
                       0x95, count,                           // report count
                       0x91, 0x02};                           // output (data, variable, absolute)
    d.insert(d.end(), item.begin(), item.end());
  }
  d.push_back(0xC0);  // end collection
  return d;
}

Descriptor KeyboardDescriptor() {
  return {
      0x05, 0x01,                          // usage page (generic desktop)
      0x09, 0x06,                          // usage (keyboard)
      0xA1, 0x01,                          // collection (application)
      0x85, 0x01,                          //   report id 1
      0x05, 0x07,                          //   usage page (keyboard)
      0x19, 0xE0, 0x29, 0xE7,              // usage minimum / maximum (modifiers)
      0x15, 0x00, 0x25, 0x01,              // logical 0..1
      0x75, 0x01, 0x95, 0x08,              // 8 one-bit fields
      0x81, 0x02,                          //   input (data, variable, absolute)
      0x75, 0x08, 0x95, 0x01, 0x81, 0x01,  //   input (constant): reserved byte
      0x75, 0x08, 0x95, 0x06, 0x15, 0x00, 0x25, 0x65, 0x19, 0x00, 0x29, 0x65,
      0x81, 0x00,  //   input (data, array): six key codes
      0x05, 0x08,  //   usage page (LEDs)
      0x19, 0x01, 0x29, 0x05, 0x25, 0x01, 0x75, 0x01, 0x95, 0x05, 0x91, 0x02,  //   output: five LEDs
      0x75, 0x03, 0x95, 0x01, 0x91, 0x01,                                      //   output (constant): padding
      0xC0,
  };
}

Descriptor Concat(const Descriptor& first, const Descriptor& second) {
  Descriptor d = first;
  d.insert(d.end(), second.begin(), second.end());
  return d;
}

}  // namespace qm27::testsupport
