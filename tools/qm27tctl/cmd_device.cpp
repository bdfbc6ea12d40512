// qm27tctl list / info: find QM27T mice and show what they hold.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "qm27/comm/qm27_usb_comm.h"

namespace qm27::cli {
namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Report-rate index as the mouse counts it.
std::string RateText(uint8_t rate) {
  static const char* const kHz[] = {"125 Hz", "250 Hz", "500 Hz", "1000 Hz"};
  return rate < 4 ? kHz[rate] : "unknown";
}

// The device node of an interface path ("/dev/hidraw3#col02" -> "/dev/hidraw3").
std::string NodeOf(const std::string& path) { return path.substr(0, path.find('#')); }

std::string VersionText(uint16_t bcd) {
  char text[16];
  std::snprintf(text, sizeof text, "%x.%02x", bcd >> 8, bcd & 0xFF);
  return text;
}

// The project's udev rule grants the seat's user access to every hidraw node
// that carries the mouse's vendor collection.
const char* const kUdevHint =
    "install the udev rule: sudo cp data/udev/70-qm27t.rules /etc/udev/rules.d/ && "
    "sudo udevadm control --reload && sudo udevadm trigger";

int OpenFailure(const std::string& path, int result) {
  hid::HidAttributes attributes;
  std::vector<uint8_t> descriptor;
  // Open reports any unreadable interface as 8: ask the node itself why.
  if (result == hid::kErrNotEnoughMemory) {
    const int why = hid::ReadReportDescriptor(path, attributes, descriptor);
    if (why != hid::kOk) result = why;
  }
  if (result == hid::kErrAccessDenied)
    return Fail(kExitFailure, "permission denied on " + NodeOf(path) + "; " + kUdevHint);
  if (result == hid::kErrFileNotFound || result == hid::kErrDeviceNotConnected)
    return Fail(kExitFailure, "no device at " + path);
  if (result == hid::kErrNotEnoughMemory)
    return Fail(kExitFailure, path + " is no HID interface (its report descriptor cannot be read)");
  return Fail(kExitFailure, "cannot open " + path + ": " + ResultText(result));
}

// No mouse found: say so, and why when some interfaces could not be read.
int NoMouse() {
  std::vector<std::string> paths;
  hid::EnumerateInterfaces(paths);
  int denied = 0;
  for (const auto& path : paths) {
    hid::HidAttributes attributes;
    std::vector<uint8_t> descriptor;
    if (hid::ReadReportDescriptor(path, attributes, descriptor) == hid::kErrAccessDenied) ++denied;
  }
  if (denied == 0) return Fail(kExitFailure, "no QM27T mouse found");
  return Fail(kExitFailure, "no QM27T mouse found; " + std::to_string(denied) +
                                " HID interface(s) could not be read (permission denied); " + kUdevHint);
}

// Why a command got no good answer: the mouse went away, or it did not reply.
int CommandFailure(CQM27USBComm& link, const std::string& path, const char* what) {
  HidDeviceCaps caps{};
  if (link.GetLastError() == hid::kErrDeviceNotConnected || !hid::ProbeCaps(path, caps))
    return Fail(kExitFailure, "the mouse at " + path + " is gone (unplugged while " + what + ")");
  return Fail(kExitFailure, std::string("no valid reply from the mouse at ") + path + " while " + what);
}

int RunList(const std::vector<std::string>& words) {
  std::vector<std::string> args = words;
  bool json = TakeFlag(args, "--json");
  if (!args.empty()) return Fail(kExitUsage, "list: unexpected argument \"" + args[0] + "\"");

  CQM27USBComm link;
  std::vector<CQM27USBComm::MouseInterface> mice;
  if (link.FindMice(mice) != hid::kOk) return Fail(kExitFailure, "the HID devices cannot be listed");
  if (mice.empty()) return NoMouse();

  if (json) std::printf("[");
  for (size_t i = 0; i < mice.size(); ++i) {
    const auto& attributes = mice[i].caps.attributes;
    if (json) {
      std::printf("%s{\"path\": %s, \"vendorId\": %u, \"productId\": %u, \"versionNumber\": %u}",
                  i ? ", " : "", JsonString(mice[i].path).c_str(), attributes.vendorId, attributes.productId,
                  attributes.versionNumber);
    } else {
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
  bool given = TakeOption(args, "--device", path);
  bool json = TakeFlag(args, "--json");
  if (!args.empty()) return Fail(kExitUsage, "info: unexpected argument \"" + args[0] + "\"");

  CQM27USBComm link;
  if (!given && !link.FindMouse(path)) return NoMouse();
  if (int result = link.OpenWithReader(path); result != hid::kOk) return OpenFailure(path, result);
  if (!IsMouseInterface(link.GetDeviceCaps()))
    return Fail(kExitFailure, path + " is no QM27T mouse interface");

  if (!link.GetVersion()) return CommandFailure(link, path, "reading its version");
  if (!link.ReadDeviceState()) return CommandFailure(link, path, "reading its settings");

  uint8_t steps[4], rates[4];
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
  std::printf("active rate      %u (%s)\n", link.GetActiveRate(), RateText(link.GetActiveRate()).c_str());
  std::printf("active DPI step  %u\n", link.GetActiveDpiStep());
  std::printf("profile  DPI step  report rate\n");
  for (int i = 0; i < 4; ++i)
    std::printf("%-7d  %-8u  %u (%s)\n", i, steps[i], rates[i], RateText(rates[i]).c_str());
  return kExitOk;
}

const CommandRegistration kList({"list", "list [--json]  list the QM27T mice (path, ids, version)", RunList});
const CommandRegistration kInfo(
    {"info", "info [--device PATH] [--json]  show a mouse's version, profiles, DPI steps and rates",
     RunInfo});

}  // namespace
}  // namespace qm27::cli
