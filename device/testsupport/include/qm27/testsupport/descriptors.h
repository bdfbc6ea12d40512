// The HID descriptor fixtures under the names the device tests use; they live
// with the HID layer's tests.
#pragma once

#include "qm27/hid/test_descriptors.h"

namespace qm27::testsupport {

using hid::testing::Concat;
using hid::testing::Descriptor;
using hid::testing::KeyboardDescriptor;
using hid::testing::MouseDescriptorVariant;
using hid::testing::MouseVendorDescriptor;

}  // namespace qm27::testsupport
