/*
 * Keeps the macro store in memory and on disk. Counts read from the store are capped at 40.
 * BuildMacroStore rebuilds the whole store from a list, and the file functions move the raw record
 * bytes to and from the macro file in the configuration folder. Loading reads over the start of
 * the store and then caps macroCount, so later GetMacro calls never index past slot 39.
 */
#include "qm27/macro/macro_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qm27 {

tagMACROINFO NewMacro(std::u16string_view name) {
  tagMACROINFO macro{};
  macro.loopCount.set(1);
  macro.name.set(name);
  return macro;
}

// Capping here means a stored count such as 0xFFFFFFFF still reads as 40.
size_t MacroCount(const MacroStore& store) { return std::min<size_t>(store.macroCount.get(), kMaxMacros); }

size_t EventCount(const tagMACROINFO& macro) {
  return std::min<size_t>(macro.eventCount.get(), kMaxMacroEvents);
}

bool GetMacro(const MacroStore& store, size_t i, tagMACROINFO& out) {
  // i is checked against the capped count, so a slot past the count returns false even though the
  // array holds it.
  if (i >= MacroCount(store)) return false;
  out = store.macros[i];
  return true;
}

void BuildMacroStore(MacroStore& store, std::span<const tagMACROINFO> macros) {
  // The list may alias slots of the store itself: copy it out first.
  size_t count = std::min(macros.size(), kMaxMacros);
  std::vector<tagMACROINFO> list(macros.begin(), macros.begin() + static_cast<std::ptrdiff_t>(count));
  // Zeroing the whole store clears the unused slots and the events past each count, so the file
  // written later holds no bytes from an earlier list.
  std::memset(&store, 0, sizeof store);
  std::copy(list.begin(), list.end(), store.macros);
  store.macroCount.set(static_cast<uint32_t>(count));
}

void ClampMacroCount(MacroStore& store) {
  // The store has room for 40 macros; a larger count would point past it.
  if (store.macroCount.get() > kMaxMacros) store.macroCount.set(kMaxMacros);
}

std::filesystem::path MacroFilePath(const std::filesystem::path& configFolder) {
  return configFolder / kMacroFileName;
}

ReadResult ReadMacroFile(const std::filesystem::path& path, MacroStore& store) {
  // The count is capped only after a successful read; otherwise the result is passed back as it
  // is.
  ReadResult result = ReadFilePrefix(path, RecordBytes(store));
  if (result.ok()) ClampMacroCount(store);
  return result;
}

WriteResult WriteMacroFile(const std::filesystem::path& path, const MacroStore& store) {
  return WriteFileAtomic(path, RecordBytes(store));
}

ReadResult LoadMacroStore(MacroStore& store, const MessageCallback& onMessage) {
  auto folder = EnsureConfigFolder(onMessage);
  // Without a folder nothing is read, and the status reports the missing folder.
  if (!folder) return ReadResult{ReadStatus::kNoConfigFolder};
  return ReadMacroFile(MacroFilePath(*folder), store);
}

WriteResult SaveMacroStore(const MacroStore& store, const MessageCallback& onMessage) {
  auto folder = EnsureConfigFolder(onMessage);
  if (!folder) return WriteResult{false, kConfigFolderFailedMessage};
  return WriteMacroFile(MacroFilePath(*folder), store);
}

}  // namespace qm27
