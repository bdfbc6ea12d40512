// Feeds arbitrary bytes, as a damaged or foreign file would hold them, into a
// profile record and a macro store and runs everything that interprets them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qm27/macro/macro_store.h"
#include "qm27/profile/profile.h"

using namespace qm27;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As the tool reads a profile file: over a default record, at most 5884 bytes.
  ProfileRecord record = DefaultProfile(static_cast<int>(size % kProfileCount));
  std::memcpy(&record, data, std::min(size, sizeof record));
  uint8_t codes[2 * kButtonCount] = {};
  FillButtonCodes(record.buttons, codes);
  size_t text = 0;
  for (const auto& button : record.buttons) {
    text += FunctionKeyName(button.major, button.minor).size();
    text += Utf8FromUtf16(button.programPath.get()).size();
    if (HasSubMenu(button.major) && IsCarriedOutByTool(button.major)) std::abort();
  }
  text += Utf8FromUtf16(record.profileName.get()).size() + Utf8FromUtf16(record.executionPath.get()).size();
  for (int level = 0; level < 6; ++level)
    if (DpiLevelValue(record, level) > 15) std::abort();
  const LightEntry& light = record.profileLight;
  if (ChangeTimeStep(light) < -1 || StayTimeStep(light) > 14 || LightEffect(light) > 7) std::abort();

  // As the tool reads a macro file: over an empty store, count clamped.
  auto store = std::make_unique<MacroStore>();
  std::memcpy(store.get(), data, std::min(size, sizeof *store));
  ClampMacroCount(*store);
  if (MacroCount(*store) > kMaxMacros) std::abort();
  tagMACROINFO macro{};
  for (size_t i = 0; i <= kMaxMacros; ++i) {
    if (GetMacro(*store, i, macro) != (i < MacroCount(*store))) std::abort();
    if (EventCount(macro) > kMaxMacroEvents) std::abort();
    text += Utf8FromUtf16(macro.name.get()).size();
  }
  // Names typed by users come in as UTF-8 and must survive the round trip.
  std::u16string wide = Utf16FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  if (Utf16FromUtf8(Utf8FromUtf16(wide)) != wide) std::abort();
  return text == SIZE_MAX;
}
