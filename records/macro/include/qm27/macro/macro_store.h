// Macros: recorded key events with delays and a loop setting, and the store
// of up to 40 macros that is also the exact content of "sequence.dat".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "qm27/fs/fs.h"
#include "qm27/bytes/le.h"
#include "qm27/bytes/record.h"

namespace qm27 {

inline constexpr size_t kMaxMacroEvents = 40;
inline constexpr size_t kMaxMacros = 40;
inline constexpr size_t kMacroNameUnits = 260;
inline constexpr char kMacroFileName[] = "sequence.dat";

#pragma pack(push, 1)
struct MacroEvent {
  uint8_t keyCode;  // virtual key 1-254; mouse buttons 1 left, 2 right, 4 middle
  uint8_t isKeyUp;  // 1 released, 0 pressed
  uint8_t reserved[2];
  LeI32 delayMs;  // pause after this event before the next one
};

struct tagMACROINFO {
  Le32 recordDelays;  // the editor measures delays while recording
  Le32 loopEnabled;
  Le32 loopCount;                      // 1-255
  Le32 eventCount;                     // valid entries of events
  MacroEvent events[kMaxMacroEvents];  // entries from eventCount on are zero
  Utf16Text<kMacroNameUnits> name;
};

struct MacroStore {
  tagMACROINFO macros[kMaxMacros];  // slots 0 .. macroCount - 1 in list order
  Le32 macroCount;
};
#pragma pack(pop)

static_assert(sizeof(MacroEvent) == 8 && alignof(MacroEvent) == 1);
static_assert(offsetof(MacroEvent, keyCode) == 0);
static_assert(offsetof(MacroEvent, isKeyUp) == 1);
static_assert(offsetof(MacroEvent, reserved) == 2);
static_assert(offsetof(MacroEvent, delayMs) == 4);

static_assert(sizeof(tagMACROINFO) == 856 && alignof(tagMACROINFO) == 1);
static_assert(offsetof(tagMACROINFO, recordDelays) == 0);
static_assert(offsetof(tagMACROINFO, loopEnabled) == 4);
static_assert(offsetof(tagMACROINFO, loopCount) == 8);
static_assert(offsetof(tagMACROINFO, eventCount) == 12);
static_assert(offsetof(tagMACROINFO, events) == 16);
static_assert(offsetof(tagMACROINFO, name) == 336);

static_assert(sizeof(MacroStore) == 34244 && alignof(MacroStore) == 1);
static_assert(offsetof(MacroStore, macros) == 0);
static_assert(offsetof(MacroStore, macroCount) == 34240);

// A new macro: all zero except loopCount 1 and the name.
tagMACROINFO NewMacro(std::u16string_view name);

// The number of macros the store holds, never above 40.
size_t MacroCount(const MacroStore& store);
// The number of valid events of a macro, never above 40.
size_t EventCount(const tagMACROINFO& macro);

// Copies slot i into out and returns true when i is below the macro count;
// otherwise returns false and leaves out unchanged.
bool GetMacro(const MacroStore& store, size_t i, tagMACROINFO& out);

// The rewrite the macro editor performs on OK: all bytes zero, the macros in
// list order from slot 0, macroCount = their number. More than 40 macros are
// cut to the first 40.
void BuildMacroStore(MacroStore& store, std::span<const tagMACROINFO> macros);

// A store read from outside may give a macroCount above 40: it is taken as 40.
void ClampMacroCount(MacroStore& store);

// The macro file in a given folder.
std::filesystem::path MacroFilePath(const std::filesystem::path& configFolder);

// Reads a macro file over the beginning of the store: a shorter file leaves the
// rest as it was, bytes beyond the store are ignored, a macroCount above 40 is
// taken as 40. A missing or unreadable file leaves the store unchanged.
ReadResult ReadMacroFile(const std::filesystem::path& path, MacroStore& store);
// Writes the 34244 bytes; on failure the old file stays as it was.
WriteResult WriteMacroFile(const std::filesystem::path& path, const MacroStore& store);

// The macro file of the configuration folder. When the folder cannot be
// made, onMessage gets "创建Config数据文件失败！" and nothing is read or written.
ReadResult LoadMacroStore(MacroStore& store, const MessageCallback& onMessage = {});
WriteResult SaveMacroStore(const MacroStore& store, const MessageCallback& onMessage = {});

}  // namespace qm27
