// Building the image: button records, sequence pages and sensor blocks.
#include <algorithm>
#include <cstring>

#include "qm27/image/device_image.h"

namespace qm27 {
namespace {

constexpr uint8_t kSequenceRef = kCodeSequence;
constexpr uint8_t kDelayStepKind = 0x44;
constexpr uint8_t kSecondsStepKind = 0x46;
constexpr uint8_t kLoopStepKind = 0x70;
constexpr int kLoopSlots = 8;
// Highest write position of a step, and the last start of the double-click
// run: the page keeps its final bytes free.
constexpr std::size_t kLastStepPosition = 253;
constexpr std::size_t kDoubleClickLimit = 254;

// Modifier bit of a modifier key's virtual code, 0 for other keys.
uint8_t ModifierBit(uint8_t keyCode) {
  switch (keyCode) {
    case 91:
    case 92: return 0x08;  // left, right Win
    case 160:
    case 161: return 0x02;  // left, right Shift
    case 162:
    case 163: return 0x01;  // left, right Ctrl
    case 164:
    case 165: return 0x04;  // left, right Alt
    default: return 0;
  }
}

// Writes the two-byte steps of one sequence from a fixed start position,
// refusing any step past the last usable position.
class StepWriter {
 public:
  StepWriter(std::span<uint8_t, kImagePageSize> page, std::size_t start) : page_(page), start_(start) {}

  std::size_t Position() const { return start_ + 2 * steps_; }
  int Steps() const { return steps_; }

  bool Emit(uint8_t value, uint8_t kind) {
    if (Position() > kLastStepPosition) return false;
    page_[Position()] = value;
    page_[Position() + 1] = kind;
    ++steps_;
    return true;
  }

  // A delay in whole seconds, then the rest in 8 ms steps; zero parts emit nothing.
  bool EmitDelay(int32_t ms) {
    if (ms / 1000 > 0 && !Emit(static_cast<uint8_t>(ms / 1000), kSecondsStepKind)) return false;
    if ((ms % 1000) / 8 > 0 && !Emit(static_cast<uint8_t>((ms % 1000) / 8), kDelayStepKind)) return false;
    return true;
  }

 private:
  std::span<uint8_t, kImagePageSize> page_;
  std::size_t start_;
  int steps_ = 0;
};

// The macro a macro button plays: number minor - 2 of the store, when the
// store holds it. (minor, not macroIndex: the two agree in every record the
// editor writes, and minor is what the button's menu entry stands for.)
const tagMACROINFO* MacroOfButton(const MacroStore& store, const ButtonAssignment& button) {
  if (button.minor < kFirstMacroMinor) return nullptr;
  const std::size_t index = button.minor - kFirstMacroMinor;
  if (index >= MacroCount(store)) return nullptr;
  return &store.macros[index];
}

// One macro from position `start`. False when the page is full.
bool EncodeMacro(const tagMACROINFO& macro, std::span<uint8_t, kImagePageSize> page, std::size_t start,
                 int& loopSlot, ButtonRecord& record, uint8_t code[2]) {
  StepWriter out(page, start);
  uint8_t modifiers = 0;  // accumulates over the whole macro; releases keep it
  bool pending = false;   // modifiers pressed but not yet sent with a key
  const std::size_t eventCount = EventCount(macro);
  for (std::size_t i = 0; i < eventCount; ++i) {
    const MacroEvent& event = macro.events[i];
    const KeyUsageRow* row = FindKeyUsage(event.keyCode);
    const bool inTable = row != nullptr;
    if (event.isKeyUp) {
      if (pending) {
        if (!out.Emit(0x00, modifiers)) return false;
        pending = false;
      }
      if (inTable && !out.Emit(0x00, 0x00)) return false;
    } else if (const uint8_t bit = ModifierBit(event.keyCode)) {
      modifiers |= bit;
      pending = true;
      continue;  // a modifier press carries no delay of its own
    } else if (inTable) {
      if (!out.Emit(row->usage, pending ? modifiers : 0)) return false;
      pending = false;
    }
    if (!out.EmitDelay(event.delayMs.get())) return false;
  }
  if (out.Position() > kLastStepPosition) return false;
  if (pending && !out.Emit(0x00, modifiers)) return false;
  if (out.Position() > kLastStepPosition) return false;
  if (macro.loopEnabled.get() != 0 && loopSlot < kLoopSlots) {
    record.loopCounts[loopSlot] = static_cast<uint8_t>(macro.loopCount.get());
    const uint8_t total = static_cast<uint8_t>(out.Steps() + 1);
    if (!out.Emit(kSequenceRef | total, static_cast<uint8_t>(kLoopStepKind | loopSlot))) return false;
    ++loopSlot;
  }
  code[0] = static_cast<uint8_t>(start);
  code[1] = static_cast<uint8_t>(kSequenceRef | out.Steps());
  return true;
}

}  // namespace

bool BuildSequencePage(const ProfileRecord& profile, const MacroStore& macros,
                       std::span<uint8_t, kImagePageSize> page, ButtonRecord& record) {
  std::size_t position = 0;
  int loopSlot = 0;
  for (int b = 0; b < kButtonCount; ++b) {
    const ButtonAssignment& button = profile.buttons[b];
    uint8_t* code = record.codes[b];
    if (button.major == kMajorLeftDoubleClick) {
      constexpr std::size_t size = sizeof kDoubleClickSequence;
      if (position + size > kDoubleClickLimit) return false;
      std::copy_n(kDoubleClickSequence, size, page.begin() + position);
      code[0] = static_cast<uint8_t>(position);
      code[1] = kSequenceRef | (size / 2);
      position += size;
    } else if (button.major == kMajorMacro) {
      const tagMACROINFO* macro = MacroOfButton(macros, button);
      if (!macro) continue;  // no sequence: the code stays 00 00
      if (!EncodeMacro(*macro, page, position, loopSlot, record, code)) return false;
      position += 2 * (code[1] & 0x7F);
    }
  }
  return true;
}

BuildResult BuildImage(const ProfileSet& profiles, const MacroStore& macros, int shownProfile,
                       DeviceImage& image, DeviceState& state) {
  for (auto& page : image.sequencePages) page.fill(0xFF);
  for (int i = 0; i < kProfileCount; ++i) {
    const ProfileRecord& profile = profiles[i];
    const auto sensor = SensorBlock(profile);
    std::copy(sensor.begin(), sensor.end(), image.settingsPage.sensorBlocks[i].bytes);
    ButtonRecord& record = image.settingsPage.buttonRecords[i];
    std::memset(&record, 0, sizeof record);
    FillButtonCodes(profile.buttons,
                    std::span<uint8_t, 2 * kButtonCount>(&record.codes[0][0], 2 * kButtonCount));
    if (!BuildSequencePage(profile, macros, image.sequencePages[i], record)) return {false, i + 1};
    record.wheelUp[0] = 0x01;
    record.wheelUp[1] = 0x43;
    record.wheelDown[0] = 0xFF;
    record.wheelDown[1] = 0x43;
    state.dpiSteps[i] = profile.currentDpiLevel;
    state.reportRates[i] = profile.reportRate;
  }
  state.activeProfile = static_cast<uint8_t>(std::clamp(shownProfile, 0, kProfileCount - 1));
  return {};
}

}  // namespace qm27
