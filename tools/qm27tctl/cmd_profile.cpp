// qm27tctl profile: show and create profile files (slot files, "mydefault.cfg",
// ".gmp" exports) without a mouse.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "qm27/profile/profile.h"
#include "records_text.h"

namespace qm27::cli {
namespace {

// DPI for each level value from 0 to 5. PrintText shows values of 6 or more without a DPI.
constexpr int kDpiValues[] = {600, 1200, 2000, 4000, 6000, 8200};

// Converts any record field whose get() returns UTF-16 text to UTF-8.
std::string Utf8(const auto& text) { return Utf8FromUtf16(text.get()); }

// The name is empty when FunctionKeyName has none, and PrintText then shows "-".
std::string KeyName(const ButtonAssignment& button) {
  return std::string(FunctionKeyName(button.major, button.minor));
}

// The code the mouse gets, or a note for the functions the sequence encoder codes.
std::string CodeText(const ButtonAssignment& button) {
  ButtonCode code;
  // When ButtonCodeOf gives no two-byte code, "sequence" is shown instead of bytes.
  if (!ButtonCodeOf(button, code)) return "sequence";
  const uint8_t bytes[2] = {code.code0, code.code1};
  return Hex(bytes);
}

void PrintText(const std::string& path, const ProfileRecord& record) {
  std::printf("file: %s\n", path.c_str());
  std::printf("profileName: \"%s\"\n", Utf8(record.profileName).c_str());
  std::printf("executionPath: \"%s\"\n", Utf8(record.executionPath).c_str());
  std::printf("buttons:\n");
  // Each button takes two lines: first its function and code, then its raw fields.
  for (int b = 0; b < kButtonCount; ++b) {
    const ButtonAssignment& button = record.buttons[b];
    std::printf("  %d: major %u minor %u %s code %s\n", b, button.major, button.minor,
                KeyName(button).empty() ? "-" : KeyName(button).c_str(), CodeText(button).c_str());
    std::printf(
        "     reserved %u macroIndex %u shortcutModifiers 0x%02X shortcutKey 0x%02X programPath \"%s\"\n",
        button.reserved, button.macroIndex, button.shortcutModifiers, button.shortcutKey,
        Utf8(button.programPath).c_str());
  }
  const LightEntry& light = record.profileLight;
  Rgb colour = LightColour(light);
  // The light entry's raw bytes come first, followed by the fields decoded from them.
  std::printf("profileLight: %s\n", Hex(RecordBytes(light)).c_str());
  std::printf("  on %d effect %u (%s) cycle %d interrupt %d red %u green %u blue %u\n", IsLightOn(light),
              LightEffect(light), IsBreathing(light) ? "breathing" : "steady", IsColourCycle(light),
              IsInterruptSwitch(light), colour.red, colour.green, colour.blue);
  std::printf("  changeTimeStep %d offTimeStep %d stayTimeStep %d startTimeStep %d\n", ChangeTimeStep(light),
              OffTimeStep(light), StayTimeStep(light), StartTimeStep(light));
  std::printf("sensor block: %s\n", Hex(SensorBlock(record)).c_str());
  std::printf("  dpiLevels:");
  for (int level = 0; level < 6; ++level) {
    uint8_t value = DpiLevelValue(record, level);
    // For example, value 2 prints " 2 (2000)" and value 7 prints " 7".
    if (value < 6)
      std::printf(" %u (%d)", value, kDpiValues[value]);
    else
      std::printf(" %u", value);
  }
  std::printf("\n  sensorByte3 %u sensitivityX 0x%02X sensitivityY 0x%02X sensorByte6 %u fireSpeed %u\n",
              record.sensorByte3, record.sensitivityX, record.sensitivityY, record.sensorByte6,
              record.fireSpeed);
  std::printf("pointerSpeed: %d\n", record.pointerSpeed.get());
  std::printf("wheelScrollLines: %d\n", record.wheelScrollLines.get());
  std::printf("horizontalScrollSpeed: %d\n", record.horizontalScrollSpeed.get());
  std::printf("wheelScrollPage: %d\n", record.wheelScrollPage.get());
  std::printf("enhancePointerPrecision: %d\n", record.enhancePointerPrecision.get());
  std::printf("doubleClickSpeed: %d\n", record.doubleClickSpeed.get());
  std::printf("currentDpiLevel: %u\n", record.currentDpiLevel);
  std::printf("reportRate: %u\n", record.reportRate);
  std::printf("xySync: %u\n", record.xySync);
  // The three reserved areas are printed as raw hex bytes.
  std::printf("reserved: 5790 %s; 5818 %s; 5881 %s\n", Hex(record.reserved5790).c_str(),
              Hex(record.reserved5818).c_str(), Hex(record.reserved5881).c_str());
}

// Writes the same record as PrintText, as one JSON object. Light flags are JSON booleans, and the
// DPI levels are raw level values without DPI.
void PrintJson(const ProfileRecord& record) {
  std::printf("{\n  \"profileName\": %s,\n", JsonString(Utf8(record.profileName)).c_str());
  std::printf("  \"executionPath\": %s,\n", JsonString(Utf8(record.executionPath)).c_str());
  std::printf("  \"buttons\": [\n");
  for (int b = 0; b < kButtonCount; ++b) {
    const ButtonAssignment& button = record.buttons[b];
    ButtonCode code;
    // code becomes an array of the two bytes when ButtonCodeOf succeeds, and null otherwise.
    bool coded = ButtonCodeOf(button, code);
    std::printf(
        "    {\"reserved\": %u, \"major\": %u, \"minor\": %u, \"macroIndex\": %u, \"shortcutModifiers\": %u, "
        "\"shortcutKey\": %u, \"programPath\": %s, \"keyName\": %s, \"code\": %s}%s\n",
        button.reserved, button.major, button.minor, button.macroIndex, button.shortcutModifiers,
        button.shortcutKey, JsonString(Utf8(button.programPath)).c_str(), JsonString(KeyName(button)).c_str(),
        coded ? ("[" + std::to_string(code.code0) + ", " + std::to_string(code.code1) + "]").c_str() : "null",
        b + 1 < kButtonCount ? "," : "");
  }
  const LightEntry& light = record.profileLight;
  Rgb colour = LightColour(light);
  std::printf(
      "  ],\n  \"profileLight\": {\"bytes\": %s, \"on\": %s, \"effect\": %u, \"colourCycle\": %s, "
      "\"interrupt\": %s, \"red\": %u, \"green\": %u, \"blue\": %u, \"changeTimeStep\": %d, "
      "\"offTimeStep\": %d, \"stayTimeStep\": %d, \"startTimeStep\": %d},\n",
      JsonBytes(RecordBytes(light)).c_str(), IsLightOn(light) ? "true" : "false", LightEffect(light),
      IsColourCycle(light) ? "true" : "false", IsInterruptSwitch(light) ? "true" : "false", colour.red,
      colour.green, colour.blue, ChangeTimeStep(light), OffTimeStep(light), StayTimeStep(light),
      StartTimeStep(light));
  std::string levels;
  for (int level = 0; level < 6; ++level)
    levels += (level ? ", " : "") + std::to_string(DpiLevelValue(record, level));
  std::printf("  \"dpiLevels\": [%s],\n", levels.c_str());
  std::printf(
      "  \"sensorByte3\": %u,\n  \"sensitivityX\": %u,\n  \"sensitivityY\": %u,\n  \"sensorByte6\": %u,\n"
      "  \"fireSpeed\": %u,\n",
      record.sensorByte3, record.sensitivityX, record.sensitivityY, record.sensorByte6, record.fireSpeed);
  std::printf(
      "  \"pointerSpeed\": %d,\n  \"wheelScrollLines\": %d,\n  \"horizontalScrollSpeed\": %d,\n"
      "  \"wheelScrollPage\": %d,\n  \"enhancePointerPrecision\": %d,\n  \"doubleClickSpeed\": %d,\n",
      record.pointerSpeed.get(), record.wheelScrollLines.get(), record.horizontalScrollSpeed.get(),
      record.wheelScrollPage.get(), record.enhancePointerPrecision.get(), record.doubleClickSpeed.get());
  std::printf("  \"currentDpiLevel\": %u,\n  \"reportRate\": %u,\n  \"xySync\": %u,\n",
              record.currentDpiLevel, record.reportRate, record.xySync);
  std::printf("  \"reserved5790\": %s,\n  \"reserved5818\": %s,\n  \"reserved5881\": %s\n}\n",
              JsonBytes(record.reserved5790).c_str(), JsonBytes(record.reserved5818).c_str(),
              JsonBytes(record.reserved5881).c_str());
}

bool ParseSlot(const std::string& text, int& slot) {
  // The slot must be a single digit from 0 to 3, so "4" and "12" fail.
  if (text.size() != 1 || text[0] < '0' || text[0] > '3') return false;
  slot = text[0] - '0';
  return true;
}

int Show(std::vector<std::string> args) {
  bool json = TakeFlag(args, "--json");
  // When --slot is absent, slot "0" is used.
  std::string slotText = "0";
  bool slotGiven = TakeOption(args, "--slot", slotText);
  int slot = 0;
  if (args.size() != 1 || !ParseSlot(slotText, slot))
    return Fail(kExitUsage, "usage: qm27tctl profile show FILE [--json] [--slot 0-3]");
  // A short file changes only its length of the record, as the tool reads it.
  ProfileRecord record = DefaultProfile(slot);
  ReadResult result = ReadRecordFile(args[0], record);
  // The note names the slot whose defaults fill the unread part, and adds a hint when --slot was
  // not given.
  std::string note = "the rest shows the defaults of slot " + std::to_string(slot) +
                     (slotGiven ? "" : " (choose with --slot)");
  // The note is passed to CheckRead together with sizeof(ProfileRecord). A false result ends the
  // command with kExitBadFile.
  if (!CheckRead(args[0], result, sizeof(ProfileRecord), note.c_str())) return kExitBadFile;
  if (json)
    PrintJson(record);
  else
    PrintText(args[0], record);
  return kExitOk;
}

int New(std::vector<std::string> args) {
  std::string slotText, out;
  int slot = 0;
  // --slot and --out are both required, and no other word may remain. Because || short-circuits,
  // --out is only taken when --slot was found.
  if (!TakeOption(args, "--slot", slotText) || !TakeOption(args, "--out", out) || !args.empty() ||
      !ParseSlot(slotText, slot))
    return Fail(kExitUsage, "usage: qm27tctl profile new --slot 0-3 --out FILE");
  // The file holds that slot's default record unchanged.
  WriteResult result = WriteRecordFile(out, DefaultProfile(slot));
  if (!result.ok) return Fail(kExitCannotSave, result.error);
  return kExitOk;
}

int Run(const std::vector<std::string>& args) {
  // "show" and "new" are the only subcommands. The words after the subcommand are passed on.
  if (!args.empty() && args[0] == "show") return Show({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "new") return New({args.begin() + 1, args.end()});
  return Fail(kExitUsage,
              "usage: qm27tctl profile show FILE [--json] [--slot 0-3] | profile new --slot 0-3 --out FILE");
}

// Registers "profile" with its help line and Run.
CommandRegistration registration(
    {"profile",
     "profile show FILE [--json] [--slot 0-3] | profile new --slot 0-3 --out FILE   "
     "show a profile file / write the default profile of a slot",
     Run});

}  // namespace
}  // namespace qm27::cli
