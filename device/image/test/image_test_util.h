// Small builders for profile records and macro stores in the image tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qm27/image/device_image.h"

namespace qm27::test {

using Bytes = std::vector<uint8_t>;

struct Ev {
  uint8_t keyCode;
  bool isKeyUp;
  int32_t delayMs;
};

ProfileRecord FactoryProfile(int slot);
ProfileSet FactoryProfiles();
std::unique_ptr<MacroStore> EmptyStore();
// Appends a macro to the store and returns the minor code that plays it.
uint8_t AddMacro(MacroStore& store, const std::vector<Ev>& events, bool loop = false, uint32_t loopCount = 1);
// A button function; for a macro (major 1) macroIndex follows minor.
void Assign(ProfileRecord& profile, int button, uint8_t major, uint8_t minor = 0);
Bytes SensorBytes(const ProfileRecord& profile);
bool SameRecord(const ProfileRecord& a, const ProfileRecord& b);

}  // namespace qm27::test
