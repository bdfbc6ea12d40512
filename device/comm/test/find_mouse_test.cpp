// The mouse's acceptance test: which HID interface FindMouse picks.
#include <gtest/gtest.h>

#include <algorithm>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/testsupport/scripted_peer.h"
#include "qm27/testsupport/temp_device_dir.h"

namespace qm27 {
namespace {

using testsupport::Concat;
using testsupport::KeyboardDescriptor;
using testsupport::MouseDescriptorVariant;
using testsupport::MouseVendorDescriptor;
using testsupport::ScriptedPeer;
using testsupport::TempDeviceDir;

// One fingerprint variation: the options for the scripted device and whether FindMouse should
// accept it.
struct InterfaceCase {
  const char* name;
  ScriptedPeer::Options options;
  bool accepted;
};

std::vector<InterfaceCase> InterfaceCases() {
  auto variant = [](MouseDescriptorVariant v) { return MouseVendorDescriptor(v); };
  // Each rejected case changes one fingerprint field of the accepted mouse. Among the accepted
  // cases, one shows that a vendor collection following a keyboard collection is still found, and
  // another that vendor and product IDs are ignored.
  return {
      {"the mouse", {}, true},
      {"version 0x0201", {.versionNumber = 0x0201}, false},
      {"version 0x0100", {.versionNumber = 0x0100}, false},
      {"usage page 0xFFB4", {.descriptor = variant({.usagePage = 0xFFB4})}, false},
      {"usage 2", {.descriptor = variant({.usage = 0x02})}, false},
      {"9-byte input", {.descriptor = variant({.inputDataBytes = 8})}, false},
      {"7-byte output", {.descriptor = variant({.outputDataBytes = 6})}, false},
      {"two output values", {.descriptor = variant({.outputValues = 2})}, false},
      {"report id 0xB4", {.descriptor = variant({.reportId = 0xB4})}, false},
      {"a keyboard", {.descriptor = KeyboardDescriptor()}, false},
      {"vendor collection after a keyboard collection",
       {.descriptor = Concat(KeyboardDescriptor(), MouseVendorDescriptor())},
       true},
      {"other vendor and product ids", {.vendorId = 0x0001, .productId = 0x0002}, true},
  };
}

TEST(FindMouse, AcceptsOnlyTheMousesFingerprint) {
  for (const auto& c : InterfaceCases()) {
    SCOPED_TRACE(c.name);
    // Each case gets its own device directory and peer, so only that one device is visible to the
    // search.
    TempDeviceDir dir;
    ScriptedPeer peer(dir.Devices(), c.options);
    CQM27USBComm link;
    std::string path;
    EXPECT_EQ(c.accepted ? 1 : 0, link.FindMouse(path));
    if (!c.accepted) continue;
    // The accepted interface is the vendor collection, wherever it sits.
    EXPECT_EQ(peer.Path(), path.substr(0, peer.Path().size()));
    HidDeviceCaps caps{};
    ASSERT_TRUE(hid::ProbeCaps(path, caps));
    EXPECT_EQ(0xFFB3, caps.caps.usagePage);
    // 0 is the success result here; after opening, the link's caps must still pass the
    // fingerprint.
    ASSERT_EQ(0, link.OpenWithReader(path));
    EXPECT_TRUE(IsMouseInterface(link.GetDeviceCaps()));
  }
}

TEST(FindMouse, PicksTheFirstGoodInterfaceAmongMany) {
  TempDeviceDir dir;
  std::vector<std::unique_ptr<ScriptedPeer>> peers;
  std::vector<std::string> acceptedNodes;
  int n = 0;
  // All cases share one directory and are named dev0, dev1 and so on, so that they can coexist.
  for (const auto& c : InterfaceCases()) {
    auto options = c.options;
    options.name = "dev" + std::to_string(n++);
    peers.push_back(std::make_unique<ScriptedPeer>(dir.Devices(), options));
    if (c.accepted) acceptedNodes.push_back(peers.back()->Path());
  }
  // The good interfaces in enumeration order: the vendor collections of the
  // accepted devices.
  std::vector<std::string> paths, goodPaths;
  // The expected list is built independently of FindMice: enumerate, then keep interfaces under an
  // accepted node whose usage page is the vendor one.
  ASSERT_EQ(0, hid::EnumerateInterfaces(paths));
  for (const auto& p : paths) {
    HidDeviceCaps caps{};
    bool accepted = std::any_of(acceptedNodes.begin(), acceptedNodes.end(),
                                [&](const auto& node) { return p.compare(0, node.size(), node) == 0; });
    if (accepted && hid::ProbeCaps(p, caps) && caps.caps.usagePage == 0xFFB3) goodPaths.push_back(p);
  }
  // Three of the cases are accepted, and each contributes one vendor collection.
  ASSERT_EQ(3u, goodPaths.size());

  CQM27USBComm link;
  std::string path;
  ASSERT_EQ(1, link.FindMouse(path));
  // FindMouse must return the first good interface in enumeration order, and FindMice must return
  // all of them in that same order.
  EXPECT_EQ(goodPaths[0], path);
  std::vector<CQM27USBComm::MouseInterface> mice;
  ASSERT_EQ(0, link.FindMice(mice));
  ASSERT_EQ(3u, mice.size());
  for (size_t i = 0; i < mice.size(); ++i) EXPECT_EQ(goodPaths[i], mice[i].path);
}

TEST(FindMouse, NothingWhenNoDeviceIsPresent) {
  // With an empty device directory, the search itself succeeds but finds nothing.
  TempDeviceDir dir;
  CQM27USBComm link;
  std::string path = "unchanged";
  EXPECT_EQ(0, link.FindMouse(path));
  // A failed FindMouse leaves the caller's path untouched and records kNoDevice.
  EXPECT_EQ("unchanged", path);
  EXPECT_EQ(LinkFailure::kNoDevice, link.GetLastFailure());
  std::vector<CQM27USBComm::MouseInterface> mice;
  EXPECT_EQ(0, link.FindMice(mice));  // searched, found none
  EXPECT_TRUE(mice.empty());
  EXPECT_EQ(LinkFailure::kNoDevice, link.GetLastFailure());
}

}  // namespace
}  // namespace qm27
