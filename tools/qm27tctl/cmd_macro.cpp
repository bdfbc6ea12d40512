// qm27tctl macro: show a macro file ("sequence.dat") without a mouse.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "qm27/macro/macro_store.h"
#include "records_text.h"

namespace qm27::cli {
namespace {

// Prints the file name and macro count, then each macro's name and settings, then one line per
// event with its index, key code, direction and delay.
void PrintText(const std::string& path, const MacroStore& store) {
  std::printf("file: %s\nmacroCount: %zu\n", path.c_str(), MacroCount(store));
  // Show clamps macroCount to kMaxMacros before either printer runs.
  for (size_t i = 0; i < MacroCount(store); ++i) {
    const tagMACROINFO& macro = store.macros[i];
    std::printf("macro %zu: \"%s\"\n", i, Utf8FromUtf16(macro.name.get()).c_str());
    std::printf("  recordDelays %u loopEnabled %u loopCount %u eventCount %u\n", macro.recordDelays.get(),
                macro.loopEnabled.get(), macro.loopCount.get(), macro.eventCount.get());
    // EventCount(macro) sets the upper bound for the event loop.
    for (size_t e = 0; e < EventCount(macro); ++e) {
      const MacroEvent& event = macro.events[e];
      std::printf("  %2zu: key 0x%02X %-4s delay %d ms\n", e, event.keyCode, event.isKeyUp ? "up" : "down",
                  event.delayMs.get());
    }
  }
}

void PrintJson(const MacroStore& store) {
  // Macros after the first are preceded by a comma, and each macro object starts on its own line.
  std::printf("{\n  \"macroCount\": %zu,\n  \"macros\": [", MacroCount(store));
  for (size_t i = 0; i < MacroCount(store); ++i) {
    const tagMACROINFO& macro = store.macros[i];
    std::printf(
        "%s\n    {\"name\": %s, \"recordDelays\": %u, \"loopEnabled\": %u, \"loopCount\": %u, "
        "\"eventCount\": %u, \"events\": [",
        i ? "," : "", JsonString(Utf8FromUtf16(macro.name.get())).c_str(), macro.recordDelays.get(),
        macro.loopEnabled.get(), macro.loopCount.get(), macro.eventCount.get());
    for (size_t e = 0; e < EventCount(macro); ++e) {
      const MacroEvent& event = macro.events[e];
      std::printf("%s{\"keyCode\": %u, \"isKeyUp\": %u, \"delayMs\": %d}", e ? ", " : "", event.keyCode,
                  event.isKeyUp, event.delayMs.get());
    }
    std::printf("]}");
  }
  std::printf("\n  ]\n}\n");
}

int Show(std::vector<std::string> args) {
  bool json = TakeFlag(args, "--json");
  if (args.size() != 1) return Fail(kExitUsage, "usage: qm27tctl macro show FILE [--json]");
  auto store = std::make_unique<MacroStore>();
  // The file is read straight into the store's raw bytes. CheckRead checks the result against
  // sizeof(MacroStore), with "the rest is empty" as its note for the unread part.
  ReadResult result = ReadFilePrefix(args[0], RecordBytes(*store));
  if (!CheckRead(args[0], result, sizeof(MacroStore), "the rest is empty")) return kExitBadFile;
  // A stored count above kMaxMacros triggers a warning and is lowered to kMaxMacros, so the
  // printers never index past the macros array.
  if (uint32_t stored = store->macroCount.get(); stored > kMaxMacros) {
    std::fprintf(stderr, "qm27tctl: warning: %s gives %u macros; the store holds %zu\n", args[0].c_str(),
                 stored, kMaxMacros);
    store->macroCount.set(kMaxMacros);
  }
  if (json)
    PrintJson(*store);
  else
    PrintText(args[0], *store);
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  // The only subcommand is "show". The words after it are passed on, and anything else is a usage
  // error.
  if (!args.empty() && args[0] == "show") return Show({args.begin() + 1, args.end()});
  return Fail(kExitUsage, "usage: qm27tctl macro show FILE [--json]");
}

// Registers "macro" with its help line and Run.
CommandRegistration registration({"macro", "macro show FILE [--json]   show the macros of a macro file",
                                  Run});

}  // namespace
}  // namespace qm27::cli
