/*
 * Builds test inputs: factory profiles from DefaultProfile, a zeroed macro store, macros appended
 * at the store's current count, and button assignments. AddMacro returns the minor that
 * MacroOfButton maps back to the same slot, and Assign derives macroIndex from that minor.
 */
#include "image_test_util.h"

#include <cstring>

namespace qm27::test {

ProfileRecord FactoryProfile(int slot) { return DefaultProfile(slot); }

ProfileSet FactoryProfiles() {
  ProfileSet set;
  for (int i = 0; i < kProfileCount; ++i) set[i] = FactoryProfile(i);
  return set;
}

std::unique_ptr<MacroStore> EmptyStore() {
  auto store = std::make_unique<MacroStore>();
  // Zeroing sets macroCount to 0, so the first AddMacro fills slot 0.
  std::memset(store.get(), 0, sizeof(MacroStore));
  return store;
}

// Writes at slot macroCount, then raises the count by one. The result is index + kFirstMacroMinor,
// so the first macro gets minor 2.
uint8_t AddMacro(MacroStore& store, const std::vector<Ev>& events, bool loop, uint32_t loopCount) {
  const uint32_t index = store.macroCount.get();
  tagMACROINFO& macro = store.macros[index];
  macro = NewMacro(u"macro");
  macro.loopEnabled.set(loop ? 1 : 0);
  macro.loopCount.set(loopCount);
  macro.eventCount.set(static_cast<uint32_t>(events.size()));
  for (std::size_t i = 0; i < events.size(); ++i) {
    macro.events[i].keyCode = events[i].keyCode;
    macro.events[i].isKeyUp = events[i].isKeyUp ? 1 : 0;
    macro.events[i].delayMs.set(events[i].delayMs);
  }
  store.macroCount.set(index + 1);
  return static_cast<uint8_t>(index + kFirstMacroMinor);
}

void Assign(ProfileRecord& profile, int button, uint8_t major, uint8_t minor) {
  ButtonAssignment& b = profile.buttons[button];
  b.major = major;
  b.minor = minor;
  // For the macro major, macroIndex is minor − kFirstMacroMinor, so the two agree; any other major
  // gets 0.
  b.macroIndex = major == kMajorMacro ? static_cast<uint8_t>(minor - kFirstMacroMinor) : 0;
}

Bytes SensorBytes(const ProfileRecord& profile) {
  const auto block = SensorBlock(profile);
  return Bytes(block.begin(), block.end());
}

// Compares the whole record byte for byte, padding included.
bool SameRecord(const ProfileRecord& a, const ProfileRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace qm27::test
