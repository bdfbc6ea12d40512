// The rules of the macro editor that need no window: how a captured key or
// mouse button becomes an event of the macro being recorded, the names of
// macros, the loop count field's text, and whether a button uses a macro.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qm27/macro/macro_store.h"
#include "qm27/profile/profile.h"

namespace qm27::macroeditor {

// Longest pause stored after an event, in milliseconds.
inline constexpr int32_t kMaxDelayMs = 65535;
// Loop counts the mouse takes.
inline constexpr uint32_t kMinLoopCount = 1;
inline constexpr uint32_t kMaxLoopCount = 255;
// What the loop count field says about text that is not a number.
inline constexpr char kNotANumberMessage[] = "Enter a positive integer.";

// The editor's memory of the last event it stored, shared by every opening
// of the editor for the life of the process: a key still held from the
// previous recording does not start the next one with a repeated press.
struct RecordingMemory {
  uint32_t lastKeyCode = 0;
  uint32_t lastKeyFlags = 0;
  int64_t lastEventTick = 0;  // milliseconds, at the last stored event
  bool anyEventSeen = false;  // lastEventTick is set at the first key event
};
RecordingMemory& ProcessRecordingMemory();

// The millisecond clock the delays are measured with (a steady clock). Tests
// put their own in; an empty function brings the steady clock back.
int64_t TickCount();
void SetTickSource(std::function<int64_t()> source);

// A key event's effect on the macro being recorded.
struct RecordedEvent {
  bool stored = false;
  // The pause stored after the previous event, when one was measured and is
  // above zero: the editor shows it as a row of its own.
  std::optional<int32_t> delayRow;
};

// Takes one captured event (virtual-key code and flags, 0x80 = released)
// into `macro`, the macro being recorded (null when none is selected):
// a repeat of the last stored event (same code and flags, even from an
// earlier recording) is dropped, a full macro takes no more events, and with
// delays on the time since the last stored event becomes the previous
// event's delay, at most 65535 ms.
RecordedEvent RecordKeyEvent(tagMACROINFO* macro, uint32_t code, uint32_t flags,
                             RecordingMemory& memory = ProcessRecordingMemory());

// Whether another macro than the one at `skip` (-1: none) has this name,
// ASCII letters compared without case.
bool NameExists(std::span<const tagMACROINFO> macros, std::u16string_view name, int skip);
// The name New gives: the base text and the number the new macro will have;
// when that name is taken, "+" is added once. Cut to fit the name field.
std::u16string NewMacroName(std::span<const tagMACROINFO> macros, std::u16string_view base);

// Whether a button of any of the four profiles plays macro `index`.
bool IsMacroInUse(const ProfileSet& profiles, int index);

// The loop count field's text as an unsigned decimal number (blanks before
// it allowed, a minus sign wraps round as an unsigned number does, too many
// digits give the largest value); none when the text is not a number.
std::optional<uint32_t> ParseLoopCount(const QString& text);
uint32_t ClampLoopCount(uint32_t value);

}  // namespace qm27::macroeditor
