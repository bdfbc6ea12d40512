/*
 * Stores recorded key and button codes into a macro's fixed event array, and offers helpers that
 * name new macros, compare names, check whether profiles use a macro and parse loop counts.
 * RecordKeyEvent keeps its state in a RecordingMemory. With the one from ProcessRecordingMemory,
 * the repeat filter and the last tick carry over from one recording to the next. Delays are
 * measured with TickCount, which SetTickSource can redirect. Each gap is written onto the event
 * before it.
 */
#include "qm27/macroeditor/macro_recording.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "qm27/buttons/button_catalogue.h"

namespace qm27::macroeditor {
namespace {

// Bit of `flags` that marks a release. The whole flags value, this bit included, takes part in the
// repeat comparison.
constexpr uint32_t kReleasedFlag = 0x80;

// An empty function here means TickCount falls back to the steady clock.
std::function<int64_t()>& TickSource() {
  static std::function<int64_t()> source;
  return source;
}

// Folds only A–Z, so case differences in other letters still make names distinct.
char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The size check comes first, so std::equal never reads past the end of `b`.
bool SameNameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

// One instance for the whole process: nothing resets it between recordings unless a caller assigns
// a fresh value.
RecordingMemory& ProcessRecordingMemory() {
  static RecordingMemory memory;
  return memory;
}

// Steady-clock milliseconds from an unspecified epoch. Only differences between two readings mean
// anything.
int64_t TickCount() {
  if (const auto& source = TickSource()) return source();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Passing an empty function restores the steady clock.
void SetTickSource(std::function<int64_t()> source) { TickSource() = std::move(source); }

RecordedEvent RecordKeyEvent(tagMACROINFO* macro, uint32_t code, uint32_t flags, RecordingMemory& memory) {
  // The very first event sets the delay base, even if it is then dropped as a repeat or for a full
  // macro.
  if (!memory.anyEventSeen) {
    memory.lastEventTick = TickCount();
    memory.anyEventSeen = true;
  }
  // A held key repeats its press: only the first one counts.
  if (code == memory.lastKeyCode && flags == memory.lastKeyFlags) return {};
  // A null or full macro drops the event without updating the memory, so the previous event stays
  // the repeat reference.
  if (!macro) return {};
  const uint32_t count = macro->eventCount.get();
  if (count >= kMaxMacroEvents) return {};

  RecordedEvent result;
  const int64_t now = TickCount();
  // The delay is written onto the previous event, for example 100250 − 100000 gives 250. A 70000
  // ms gap is cut to kMaxDelayMs. A zero gap writes 0 but yields no delay row.
  if (macro->recordDelays.get() != 0 && count >= 1) {
    const auto delay = static_cast<int32_t>(std::clamp<int64_t>(now - memory.lastEventTick, 0, kMaxDelayMs));
    macro->events[count - 1].delayMs.set(delay);
    if (delay > 0) result.delayRow = delay;
  }
  MacroEvent& event = macro->events[count];
  // Clears the slot first, so a delay left over from an older recording does not survive.
  event = MacroEvent{};
  event.keyCode = static_cast<uint8_t>(code & 0xFF);
  event.isKeyUp = (flags & kReleasedFlag) ? 1 : 0;
  macro->eventCount.set(count + 1);

  // Memory changes only for a stored event.
  memory.lastKeyFlags = flags;
  memory.lastKeyCode = code;
  memory.lastEventTick = now;
  result.stored = true;
  return result;
}

bool NameExists(std::span<const tagMACROINFO> macros, std::u16string_view name, int skip) {
  for (size_t i = 0; i < macros.size(); ++i) {
    if (static_cast<int>(i) == skip) continue;
    if (SameNameIgnoringAsciiCase(macros[i].name.get(), name)) return true;
  }
  return false;
}

// With base "T" and two macros this gives "T3". If that name already exists in any case, a single
// '+' is appended. An overlong result keeps only its last kMaxName units.
std::u16string NewMacroName(std::span<const tagMACROINFO> macros, std::u16string_view base) {
  std::u16string name(base);
  const std::string number = std::to_string(macros.size() + 1);
  name.append(number.begin(), number.end());
  if (NameExists(macros, name, -1)) name += u'+';
  // The number matters more than the end of a long base text: cut the base.
  constexpr size_t kMaxName = kMacroNameUnits - 1;
  if (name.size() > kMaxName) name.erase(0, name.size() - kMaxName);
  return name;
}

bool IsMacroInUse(const ProfileSet& profiles, int index) {
  if (index < 0) return false;
  for (const ProfileRecord& profile : profiles)
    for (const ButtonAssignment& button : profile.buttons)
      if (button.major == kMajorMacro && button.macroIndex == index) return true;
  return false;
}

// Accepts leading blanks, one optional sign, then digits only. A trailing blank or any other
// character gives nullopt. Digits saturate at the uint32 maximum. A minus sign wraps the number
// modulo 2^32, so "-5" becomes 4294967291, which ClampLoopCount turns into kMaxLoopCount.
std::optional<uint32_t> ParseLoopCount(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Empty text, blanks only, or a lone sign all give nullopt.
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    // Saturating at every step keeps `value * 10 + 9` far inside 64 bits.
    value = std::min<uint64_t>(value * 10 + (c - u'0'), std::numeric_limits<uint32_t>::max());
  }
  const auto number = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - number) : number;
}

uint32_t ClampLoopCount(uint32_t value) { return std::clamp(value, kMinLoopCount, kMaxLoopCount); }

}  // namespace qm27::macroeditor
