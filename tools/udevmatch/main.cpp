// qm27t-udev-match: run by the udev rule for every hidraw node. Exits 0 when
// the node's report descriptor has a top-level collection on the QM27T's
// vendor usage page (0xFFB3), so that the rule gives the seat's user access
// to that node only.
//   qm27t-udev-match DEVPATH [--sysfs DIR]    DEVPATH as udev's %p
// Exit codes: 0 a QM27T node, 1 another device, 2 the descriptor cannot be
// read or parsed (the node is left alone).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/hid/hid_platform.h"

namespace {

constexpr int kMatch = 0;
constexpr int kOtherDevice = 1;
constexpr int kCannotTell = 2;

int Usage() {
  std::fputs("usage: qm27t-udev-match DEVPATH [--sysfs DIR]\n", stderr);
  return kCannotTell;
}

}  // namespace

int main(int argc, char** argv) {
  std::string devpath;
  std::string sysfs = "/sys";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sysfs") == 0 && i + 1 < argc)
      sysfs = argv[++i];
    else if (devpath.empty() && argv[i][0] != '-')
      devpath = argv[i];
    else
      return Usage();
  }
  if (devpath.empty()) return Usage();

  const std::string path = sysfs + devpath + "/device/report_descriptor";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> descriptor{std::istreambuf_iterator<char>(in), {}};
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "qm27t-udev-match: cannot read %s\n", path.c_str());
    return kCannotTell;
  }
  if (descriptor.empty()) {
    std::fprintf(stderr, "qm27t-udev-match: no report descriptor at %s\n", path.c_str());
    return kCannotTell;
  }
  std::vector<qm27::hid::CollectionCaps> collections;
  std::string error;
  if (!qm27::hid::ParseReportDescriptor(descriptor.data(), descriptor.size(), collections, &error)) {
    std::fprintf(stderr, "qm27t-udev-match: %s: %s\n", path.c_str(), error.c_str());
    return kCannotTell;
  }
  for (const auto& collection : collections) {
    if (collection.block.caps.usagePage == qm27::kMouseUsagePage) return kMatch;
  }
  return kOtherDevice;
}
