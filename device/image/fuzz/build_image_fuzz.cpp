// Fuzzes the image builder with arbitrary profile records and macro stores.
//
// The input is read as a stream of the fields the builder looks at (missing
// bytes read as zero): the store's macro count, every profile's nine
// assignment headers, sensor block, current DPI level and report rate, then
// each macro's loop flag, loop count, event count and events. Every field
// takes any value, also those no editor would write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qm27/image/device_image.h"

namespace {

using namespace qm27;

class Stream {
 public:
  Stream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void Take(void* out, size_t n) {
    auto* bytes = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < n; ++i) bytes[i] = pos_ < size_ ? data_[pos_++] : 0;
  }
  uint8_t Byte() {
    uint8_t b;
    Take(&b, 1);
    return b;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every sequence code points at steps that lie inside the page's usable bytes.
void CheckCodes(const ProfileRecord& profile, const ButtonRecord& record) {
  for (int b = 0; b < kButtonCount; ++b) {
    const uint8_t major = profile.buttons[b].major;
    if (major != kMajorMacro && major != kMajorLeftDoubleClick) continue;
    const uint8_t code0 = record.codes[b][0], code1 = record.codes[b][1];
    if (code0 == 0 && code1 == 0) continue;
    Check((code1 & kCodeSequence) != 0);
    Check(code0 % 2 == 0 && code0 + 2 * (code1 & 0x7F) <= 254);
  }
}

// Reused between runs: every field the builder reads is set from the input.
struct Inputs {
  Inputs() {
    for (int i = 0; i < kProfileCount; ++i) profiles[i] = DefaultProfile(i);
    std::memset(&store, 0, sizeof store);
  }
  ProfileSet profiles;
  MacroStore store;
  DeviceImage image;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Inputs* inputs = new Inputs;
  // Exactly one page of heap memory, so any step past the page's end is caught.
  static uint8_t* const page = new uint8_t[kImagePageSize];
  ProfileSet& profiles = inputs->profiles;
  MacroStore& store = inputs->store;
  Stream in(data, size);

  in.Take(&store.macroCount, sizeof store.macroCount);
  for (ProfileRecord& profile : profiles) {
    for (ButtonAssignment& button : profile.buttons) in.Take(&button, 6);
    in.Take(SensorBlock(profile).data(), kSensorBlockSize);
    profile.currentDpiLevel = in.Byte();
    profile.reportRate = in.Byte();
  }
  const uint8_t shown = in.Byte();
  for (tagMACROINFO& macro : store.macros) {
    in.Take(&macro.loopEnabled, 4);
    in.Take(&macro.loopCount, 4);
    in.Take(&macro.eventCount, 4);
    // Event bytes only for the events the count covers, so short inputs
    // reach many macros.
    in.Take(macro.events, EventCount(macro) * sizeof(MacroEvent));
  }

  // The whole image, with its kept bytes set to a pattern that must survive.
  DeviceImage& image = inputs->image;
  auto settings = image.SettingsBytes();
  for (size_t i = 0; i < kImagePageSize; ++i) settings[i] = static_cast<uint8_t>(i * 7);
  DeviceState state;
  const BuildResult result = BuildImage(profiles, store, shown, image, state);
  Check(result.ok || (result.failedProfile >= 1 && result.failedProfile <= kProfileCount));
  for (size_t i = 128; i < 192; ++i) Check(settings[i] == static_cast<uint8_t>(i * 7));
  for (size_t i = 224; i < 256; ++i) Check(settings[i] == static_cast<uint8_t>(i * 7));
  const int built = result.ok ? kProfileCount : result.failedProfile - 1;
  for (int i = 0; i < built; ++i) CheckCodes(profiles[i], image.settingsPage.buttonRecords[i]);
  if (result.ok) Check(state.activeProfile < kProfileCount);

  // The last profile the build reached once more, into the exact heap page.
  const ProfileRecord& last = profiles[result.ok ? kProfileCount - 1 : result.failedProfile - 1];
  std::memset(page, 0xFF, kImagePageSize);
  ButtonRecord record{};
  if (BuildSequencePage(last, store, std::span<uint8_t, kImagePageSize>(page, kImagePageSize), record))
    CheckCodes(last, record);
  Check(page[254] == 0xFF && page[255] == 0xFF);
  return 0;
}
