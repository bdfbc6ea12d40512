// qm27tctl list / info: find QM27T mice and show what they hold.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "qm27/comm/qm27_usb_comm.h"
#include "records_text.h"

namespace qm27::cli {
namespace {

// Pads with zeros to at least `digits` hex digits, so Hex(0x5, 4) gives "0005" and Hex(0x1a2b, 4)
// gives "1a2b". The 16-byte buffer holds any unsigned 32-bit value in hex.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// Report-rate index as the mouse counts it.
std::string RateText(uint8_t rate) {
  // Indexes 0 to 3 select a rate from this table. Any index of 4 or more gives "unknown" instead
  // of reading past the table.
  static const char* const kHz[] = {"125 Hz", "250 Hz", "500 Hz", "1000 Hz"};
  return rate < 4 ? kHz[rate] : "unknown";
}

// Reads the value as BCD: the high byte is printed as hex, then a dot, then the low byte as two
// hex digits. So 0x0102 prints "1.02" and 0x1234 prints "12.34".
std::string VersionText(uint16_t bcd) {
  char text[16];
  std::snprintf(text, sizeof text, "%x.%02x", bcd >> 8, bcd & 0xFF);
  return text;
}

int RunList(const std::vector<std::string>& words) {
  // Works on a copy so that TakeFlag can remove "--json". Any word left after that is an unknown
  // argument.
  std::vector<std::string> args = words;
  bool json = TakeFlag(args, "--json");
  if (!args.empty()) return Fail(kExitUsage, "list: unexpected argument \"" + args[0] + "\"");

  CQM27USBComm link;
  std::vector<CQM27USBComm::MouseInterface> mice;
  // A search that succeeds but finds no mouse is also reported through FailLink, with the link's
  // last failure.
  if (link.FindMice(mice) != hid::kOk || mice.empty()) return FailLink({}, link.GetLastFailure());

  // In JSON mode all the mice form one array. Each element after the first starts with a ", "
  // separator.
  if (json) std::printf("[");
  for (size_t i = 0; i < mice.size(); ++i) {
    const auto& attributes = mice[i].caps.attributes;
    if (json) {
      std::printf("%s{\"path\": %s, \"vendorId\": %u, \"productId\": %u, \"versionNumber\": %u}",
                  i ? ", " : "", JsonString(mice[i].path).c_str(), attributes.vendorId, attributes.productId,
                  attributes.versionNumber);
    } else {
      // Text mode prints one line per mouse: the path, then vendor:product as four hex digits
      // each, then the BCD version.
      std::printf("%s  %s:%s  version %s\n", mice[i].path.c_str(), Hex(attributes.vendorId, 4).c_str(),
                  Hex(attributes.productId, 4).c_str(), VersionText(attributes.versionNumber).c_str());
    }
  }
  if (json) std::printf("]\n");
  return kExitOk;
}

int RunInfo(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  std::string path;
  // --device is optional. Without it the path is cleared, and OpenMouse receives an empty path.
  bool given = TakeOption(args, "--device", path);
  bool json = TakeFlag(args, "--json");
  if (!args.empty()) return Fail(kExitUsage, "info: unexpected argument \"" + args[0] + "\"");

  CQM27USBComm link;
  if (!given) path.clear();
  // A nonzero result from OpenMouse is returned as the exit code.
  if (int failed = OpenMouse(link, path)) return failed;

  // Both reads must succeed before anything is written to stdout, so a failed read prints only the
  // error.
  if (!link.GetVersion()) return FailLink("reading the version of " + path, link.GetLastFailure());
  if (!link.ReadDeviceState()) return FailLink("reading the settings of " + path, link.GetLastFailure());

  uint8_t steps[4], rates[4];
  // steps[i] and rates[i] belong to profile i. Both arrays have exactly four entries, which both
  // output loops below assume.
  link.GetProfileSteps(steps, rates);
  if (json) {
    std::printf(
        "{\"device\": %s, \"versionValue\": %u, \"activeProfile\": %u, "
        "\"activeRate\": %u, \"activeDpiStep\": %u, \"profiles\": [",
        JsonString(path).c_str(), link.GetVersionInfo(), link.GetActiveProfile(), link.GetActiveRate(),
        link.GetActiveDpiStep());
    for (int i = 0; i < 4; ++i)
      std::printf("%s{\"dpiStep\": %u, \"reportRate\": %u}", i ? ", " : "", steps[i], rates[i]);
    std::printf("]}\n");
    return kExitOk;
  }
  std::printf("device           %s\n", path.c_str());
  std::printf("version value    0x%08x\n", link.GetVersionInfo());
  std::printf("active profile   %u\n", link.GetActiveProfile());
  // The raw rate index is printed next to its meaning, so an index outside 0 to 3 still shows its
  // number next to "unknown".
  std::printf("active rate      %u (%s)\n", link.GetActiveRate(), RateText(link.GetActiveRate()).c_str());
  std::printf("active DPI step  %u\n", link.GetActiveDpiStep());
  std::printf("profile  DPI step  report rate\n");
  for (int i = 0; i < 4; ++i)
    std::printf("%-7d  %-8u  %u (%s)\n", i, steps[i], rates[i], RateText(rates[i]).c_str());
  return kExitOk;
}

// These namespace-scope objects register the commands by name with their help lines and entry
// functions.
const CommandRegistration kList({"list", "list [--json]  list the QM27T mice (path, ids, version)", RunList});
const CommandRegistration kInfo(
    {"info", "info [--device PATH] [--json]  show a mouse's version, profiles, DPI steps and rates",
     RunInfo});

}  // namespace
}  // namespace qm27::cli
