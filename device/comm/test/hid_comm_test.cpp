// The HID transport against virtual devices: formatting, open and close
// rules, search by ids, the reader thread and plug/unplug following.
#include "qm27/comm/hid_comm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>

#include "qm27/testsupport/recording_target.h"
#include "qm27/testsupport/scripted_peer.h"
#include "qm27/testsupport/temp_device_dir.h"

namespace qm27 {
namespace {

using testsupport::Descriptor;
using testsupport::RecordingTarget;
using testsupport::Report;
using testsupport::ScriptedPeer;
using testsupport::TempDeviceDir;
using testsupport::WaitUntil;
using namespace std::chrono_literals;

// Pads the listed bytes with zeros to an 8-byte report, so R({0xB3, 0x23, 1, 2}) is B3 23 01 02 00
// 00 00 00; a list longer than 8 is cut to 8.
Report R(std::initializer_list<uint8_t> bytes) {
  Report r(bytes);
  r.resize(8, 0);
  return r;
}

// A link that records the input reports its reader hands over.
class RecordingLink : public CHIDCommMFC {
 public:
  // Close runs here so the reader thread stops while lock and reports still exist; by the time the
  // base destructor runs, these derived members are already destroyed, and a reader still calling
  // OnInputReport would touch them.
  ~RecordingLink() override { Close(); }
  // Runs on the reader thread, so the copy is made under the lock that Reports also takes.
  bool OnInputReport(const uint8_t* report, size_t length) override {
    std::lock_guard guard(lock);
    reports.emplace_back(report, report + length);
    return true;
  }
  // Returns a copy, so the test thread can compare it while the reader keeps appending.
  std::vector<Report> Reports() {
    std::lock_guard guard(lock);
    return reports;
  }
  std::mutex lock;
  std::vector<Report> reports;
};

// 8-byte output reports and no input reports: a link on it has no reader.
Descriptor OutputOnly() {
  return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
          0x00, 0x75, 0x08, 0x95, 0x08, 0x09, 0x01, 0x91, 0x02, 0xC0};
}

// A target whose dispatch thread runs the link's device-change handling,
// as the main window does.
void DriveDeviceChanges(RecordingTarget& target, CHIDCommWnd& link) {
  // Only device-change messages reach the link; any other message gets 0. The lambda holds link by
  // reference, so each test stops the target's dispatch before link goes out of scope.
  target.SetHandler([&link](uint32_t message, WParam w, LParam l) -> MessageResult {
    return message == kWmDeviceChange ? link.OnDeviceChange(w, l) : 0;
  });
}

// ------------------------------------------------------------- formatting

struct FormatCase {
  // Shown by SCOPED_TRACE when a case fails.
  const char* name;
  // How many bytes of data are passed to FormatReport.
  size_t length;
  // Expected return value, which GetLastError must also report afterwards.
  int result;
  // Expected out.length: one more than length, because byte 0 holds the id passed in; refused
  // cases leave it unchecked.
  uint32_t reportLength;
};

TEST(Formatting, ReportsAreBuiltOrRefusedByLength) {
  // The bounds: 254 data bytes give a 255-byte report, and 255 data bytes are refused with 1382.
  const FormatCase cases[] = {
      {"empty", 0, 0, 1},
      {"7 bytes", 7, 0, 8},
      {"254 bytes", 254, 0, 255},
      {"255 bytes", 255, 1382, 0},
  };
  std::vector<uint8_t> data(300);
  // Bytes 1, 2, 3, … (wrapping at 256), so a copy that is shifted by one position fails the
  // memcmp.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CHIDComm comm;
    HidReport out;
    int result = comm.FormatReport(data.data(), c.length, out, 0xB3);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.result, comm.GetLastError());
    // A refused case checks only the code, not the contents of out.
    if (result != 0) continue;
    EXPECT_EQ(c.reportLength, out.length);
    EXPECT_EQ(0xB3, out.data[0]);
    // Data must start at byte 1, right after the id; for the empty case memcmp compares nothing.
    EXPECT_EQ(0, std::memcmp(out.data + 1, data.data(), c.length));
  }
}

// ------------------------------------------------------- open, close, I/O

TEST(OpenClose, CloseNeverOpenedIs1011AndClosedIoIs6) {
  CHIDComm comm;
  EXPECT_EQ(1011, comm.Close());
  uint8_t buffer[8] = {};
  // Preset to a non-zero value, to show that a failed Write still resets the count to 0.
  size_t count = 99;
  EXPECT_EQ(6, comm.Write(buffer, 8, &count, 100));
  EXPECT_EQ(0u, count);
  // A null count pointer is accepted here.
  EXPECT_EQ(6, comm.Read(buffer, 8, nullptr, 100));
  HidDeviceCaps caps;
  EXPECT_EQ(6, comm.GetCaps(caps));
  CHIDCommWnd wnd;
  // The window-aware link reports 0 for a closed link and leaves 6 as its last error.
  EXPECT_EQ(0, wnd.GetInputReportLength());
  EXPECT_EQ(6, wnd.GetLastError());
}

// A failed open says why: nothing there (2), or no HID interface there (8).
TEST(OpenClose, OpenTwiceIs1247AMissingPathIs2AndNoHidInterfaceIs8) {
  TempDeviceDir dir;
  // The peer creates a virtual device in the temporary directory; peer.Path() names it.
  ScriptedPeer peer(dir.Devices());
  CHIDComm comm;
  EXPECT_EQ(2, comm.Open(dir.Devices() + "/missing.vhid"));
  EXPECT_FALSE(comm.IsOpen());
  // An ordinary file at the path, so the open finds something but no HID interface on it.
  std::ofstream(dir.File("plain.txt")) << "no HID device";
  EXPECT_EQ(8, comm.Open(dir.File("plain.txt")));
  EXPECT_FALSE(comm.IsOpen());
  ASSERT_EQ(0, comm.Open(peer.Path()));
  // The second open fails, but the first one stays in force: same path, same caps.
  EXPECT_EQ(1247, comm.Open(peer.Path()));
  EXPECT_EQ(peer.Path(), comm.GetDevicePath());
  // Caps come from the peer's default device: 8-byte input reports and version 0x0200.
  EXPECT_EQ(8, comm.GetDeviceCaps().caps.inputReportByteLength);
  EXPECT_EQ(0x0200, comm.GetDeviceCaps().attributes.versionNumber);
  EXPECT_EQ(0, comm.Close());
  // Closing twice gives the same code as closing a link that was never opened.
  EXPECT_EQ(1011, comm.Close());
}

TEST(OpenClose, OpenByPathRemembersTheIdsForReconnection) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices(), {.name = "m", .vendorId = 0x1234, .productId = 0x5678});
  CStdHIDComm comm;
  // With no ids stored yet, OpenStored returns -1.
  EXPECT_EQ(-1, comm.OpenStored());
  ASSERT_EQ(0, comm.Open(peer.Path()));
  EXPECT_EQ(0x1234, comm.GetVendorId());
  EXPECT_EQ(0x5678, comm.GetProductId());
  comm.Close();
  // The ids learned from the path open are searched again, and the search leads back to the same
  // node.
  EXPECT_EQ(0, comm.OpenStored());
  EXPECT_EQ(peer.Path(), comm.GetDevicePath());
}

TEST(OpenClose, WritesReachTheDeviceAndReadsReturnItsReports) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  // Each output report is answered with one input report: the same bytes with byte 7 set to 0x99.
  peer.SetResponder([](const Report& out) {
    Report in = out;
    in[7] = 0x99;
    return std::vector<Report>{in};
  });
  CHIDComm comm;
  ASSERT_EQ(0, comm.Open(peer.Path()));
  const Report out = R({0xB3, 0x23, 1, 2});
  size_t written = 0;
  ASSERT_EQ(0, comm.Write(out.data(), out.size(), &written, 1000));
  EXPECT_EQ(8u, written);
  Report in(8);
  size_t received = 0;
  ASSERT_EQ(0, comm.Read(in.data(), in.size(), &received, 1000));
  EXPECT_EQ(8u, received);
  EXPECT_EQ(R({0xB3, 0x23, 1, 2, 0, 0, 0, 0x99}), in);
  // The responder gave exactly one reply, so a second read with a 20 ms limit finds nothing and
  // ends with 1460.
  EXPECT_EQ(1460, comm.Read(in.data(), in.size(), &received, 20));
}

TEST(OpenClose, AWriteThatCannotCompleteTimesOutWith1460AndLeavesNothingPending) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  // A stalled peer takes in no reports, so writes pile up until one can no longer complete.
  peer.SetStalled(true);
  CHIDComm comm;
  ASSERT_EQ(0, comm.Open(peer.Path()));
  const Report out = R({0xB3, 0x01, 0x00, 0x54, 1, 2, 3, 4});
  int result = 0;
  size_t accepted = 0;
  // Counts the writes that returned 0; the cap only bounds the loop in case no write ever fails.
  while (result == 0 && accepted < 100000) {
    result = comm.Write(out.data(), out.size(), nullptr, 20);
    if (result == 0) ++accepted;
  }
  EXPECT_EQ(1460, result);

  peer.SetStalled(false);
  const Report marker = R({0xB3, 0x23});
  size_t written = 0;
  // Once the peer is unstalled, a marker tells whether the timed-out report was dropped or still
  // sent late.
  ASSERT_EQ(0, comm.Write(marker.data(), marker.size(), &written, 1000));
  EXPECT_EQ(8u, written);
  // The peer must get the accepted reports plus the marker, and nothing more.
  ASSERT_TRUE(peer.WaitForReceived(accepted + 1));
  auto received = peer.Received();
  EXPECT_EQ(accepted + 1, received.size());  // the timed-out report never went out
  EXPECT_EQ(marker, received.back());
}

// ------------------------------------------------------------------ search

TEST(Search, IndexCountsDevicesWithTheSameIdsInEnumerationOrder) {
  TempDeviceDir dir;
  // Two of the three peers share vendor and product ids; the middle one differs only in product
  // id.
  ScriptedPeer first(dir.Devices(), {.name = "a", .vendorId = 0x1111, .productId = 0x2222});
  ScriptedPeer other(dir.Devices(), {.name = "b", .vendorId = 0x1111, .productId = 0x3333});
  ScriptedPeer second(dir.Devices(), {.name = "c", .vendorId = 0x1111, .productId = 0x2222});
  std::vector<std::string> paths;
  ASSERT_EQ(0, hid::EnumerateInterfaces(paths));
  std::vector<std::string> matching;
  // Keeps the two matching paths in enumeration order, which is the order FindDevice counts its
  // index in.
  for (const auto& p : paths)
    if (p == first.Path() || p == second.Path()) matching.push_back(p);
  ASSERT_EQ(2u, matching.size());

  CStdHIDComm comm;
  std::string found;
  EXPECT_EQ(0, comm.FindDevice(0x1111, 0x2222, 0, found));
  EXPECT_EQ(matching[0], found);
  EXPECT_EQ(0, comm.FindDevice(0x1111, 0x2222, 1, found));
  EXPECT_EQ(matching[1], found);
  // Index 2 is past the two matches and gives 2, the same code as ids that match nothing.
  EXPECT_EQ(2, comm.FindDevice(0x1111, 0x2222, 2, found));
  EXPECT_EQ(2, comm.FindDevice(0x1111, 0x4444, 0, found));

  ASSERT_EQ(0, comm.FindDevice(0x1111, 0x2222, 1, found));
  // A path found by search opens like any other path.
  ASSERT_EQ(0, comm.Open(found));
  EXPECT_EQ(matching[1], comm.GetDevicePath());
}

// ------------------------------------------------------------------ reader

TEST(Reader, DeliversCompleteReportsOnly) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingLink link;
  // OpenWithReader starts the thread that reads input reports and hands them to OnInputReport.
  ASSERT_EQ(0, link.OpenWithReader(peer.Path()));
  EXPECT_TRUE(link.IsReaderRunning());
  peer.SendInput({0xB3, 0x24, 1, 0, 0, 0, 0});  // 7 bytes
  peer.SendInput(R({0xB3, 0x24, 2}));
  peer.SendInput(R({0xB3, 0x24, 3}));
  // Waits for the two full reports; the exact comparison below then also proves the 7-byte report
  // was dropped, not delivered late.
  ASSERT_TRUE(WaitUntil([&] { return link.Reports().size() >= 2; }));
  EXPECT_EQ((std::vector<Report>{R({0xB3, 0x24, 2}), R({0xB3, 0x24, 3})}), link.Reports());
  EXPECT_EQ(0, link.Close());
  EXPECT_FALSE(link.IsReaderRunning());
}

TEST(Reader, ALostDeviceClosesTheLink) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingLink link;
  // Not watched: only the reader's failed read tells that the device went.
  ASSERT_EQ(0, link.OpenWithReader(peer.Path()));
  peer.Unplug();
  // The reader stops first; it then closes the link, hence the second wait.
  EXPECT_TRUE(WaitUntil([&] { return !link.IsReaderRunning(); }));
  EXPECT_TRUE(WaitUntil([&] { return !link.IsOpen(); }));
  const Report out = R({0xB3, 0x20});
  EXPECT_EQ(6, link.Write(out.data(), out.size(), nullptr, 1000));  // at once, not by time-out
  // Both codes match those of a link that was never opened.
  EXPECT_EQ(1011, link.Close());                                    // closed already
  EXPECT_FALSE(link.IsReaderRunning());
}

TEST(Reader, ALostDevicePostsTheDeviceChangeSoTheNextPlugIsFound) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingTarget target;  // handles nothing: the test plays the owner
  RecordingLink link;
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));
  peer.Unplug();
  // Looks for the link's own notice: a posted (not sent) device change with both parameters 0.
  auto postedByTheLink = [&] {
    for (const auto& m : target.MessagesOf(kWmDeviceChange))
      if (m.wParam == 0 && m.lParam == 0 && !m.sent) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil(postedByTheLink));
  EXPECT_FALSE(link.IsOpen());
  peer.Plug();
  // The test plays the owner and reports the change itself; the link reopens and restarts its
  // reader, and returns 1.
  EXPECT_EQ(1, link.OnDeviceChange(0, 0));
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.IsReaderRunning());
  peer.SendInput(R({0xB3, 0x24, 5}));
  EXPECT_TRUE(WaitUntil([&] { return link.Reports().size() == 1; }));
  link.Close();
  // Stops dispatch before link and target go out of scope.
  target.Stop();
}

TEST(Reader, ADeviceWithoutInputReportsOpensWithoutReaderButIsWatched) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices(), {.name = "out", .descriptor = OutputOnly()});
  RecordingTarget target;
  RecordingLink link;
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));
  EXPECT_TRUE(link.IsOpen());
  // The output-only descriptor has no input reports, so no reader starts.
  EXPECT_FALSE(link.IsReaderRunning());
  EXPECT_EQ(&target, link.GetNotifyWindow());
  // The watch is already registered, so a second registration fails and sets last error 183.
  EXPECT_FALSE(link.RegisterNotification());
  EXPECT_EQ(183, link.GetLastError());
  link.Close();
  // Close forgets the notify window.
  EXPECT_EQ(nullptr, link.GetNotifyWindow());
  target.Stop();
}

// -------------------------------------------------------- plug and unplug

TEST(Plug, UnplugClosesAndPlugReopensWithTheReaderRestarted) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingTarget target;
  RecordingLink link;
  // From here on, device changes on the target's dispatch thread reach link.OnDeviceChange, as in
  // the application.
  DriveDeviceChanges(target, link);
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));

  peer.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return !link.IsOpen(); }));
  EXPECT_FALSE(link.IsReaderRunning());
  // Losing the device closes the link but keeps the watch, so the next plug is seen.
  EXPECT_EQ(&target, link.GetNotifyWindow());  // still watched

  peer.Plug();
  // Reopening happens on the dispatch thread, so the test can only wait for it.
  ASSERT_TRUE(WaitUntil([&] { return link.IsOpen() && link.IsReaderRunning(); }));
  EXPECT_EQ(peer.Path(), link.GetDevicePath());
  peer.SendInput(R({0xB3, 0x24, 9}));
  EXPECT_TRUE(WaitUntil([&] { return link.Reports().size() == 1; }));
  target.Stop();
}

TEST(Plug, CloseDropsTheRegistrationAndAWatchedOpenRenewsIt) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingTarget target;
  RecordingLink link;
  DriveDeviceChanges(target, link);
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));
  EXPECT_EQ(0, link.Close());
  EXPECT_FALSE(link.IsWatched());
  EXPECT_EQ(nullptr, link.GetNotifyWindow());

  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));
  EXPECT_TRUE(link.IsWatched());
  // A watched reopen registers again; the unplug is seen through that new registration.
  peer.Unplug();
  EXPECT_TRUE(WaitUntil([&] { return !link.IsOpen(); }));
  target.Stop();
}

TEST(Plug, DeviceChangeReopensOnlyAWatchedLink) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingTarget target;
  RecordingLink link;
  // Not watched: a device change finds the device but leaves the link closed.
  ASSERT_EQ(0, link.OpenWithReader(peer.Path()));
  EXPECT_EQ(0, link.StopAndClose());
  // The change is handled and 1 is returned, yet the unwatched link stays closed.
  EXPECT_EQ(1, link.OnDeviceChange(hid::kDeviceArrival, 0));
  EXPECT_FALSE(link.IsOpen());

  // Watched: StopAndClose keeps the target and the registration, so the
  // next device change opens the device again and restarts the reader.
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));
  EXPECT_EQ(0, link.StopAndClose());
  EXPECT_FALSE(link.IsReaderRunning());
  EXPECT_EQ(&target, link.GetNotifyWindow());
  EXPECT_TRUE(link.IsWatched());
  // Parameters 0, as in the link's own notice, are enough to trigger the reopen.
  EXPECT_EQ(1, link.OnDeviceChange(0, 0));
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.IsReaderRunning());
  target.Stop();
}

TEST(Plug, QuickReplugBeforeTheOwnerLooksStillReopens) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingTarget target;
  RecordingLink link;
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));
  // Nobody handles the notifications yet: the device goes and comes back.
  peer.Unplug();
  // Waits until the unplug is seen before plugging back, so the device really went and came back.
  ASSERT_TRUE(WaitUntil([&] { return !link.IsReaderRunning(); }));
  peer.Plug();
  // Stands in for the owner that handles the arrival later.
  link.OnDeviceChange(hid::kDeviceArrival, 0);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.IsReaderRunning());
  peer.SendInput(R({0xB3, 0x24, 9}));
  EXPECT_TRUE(WaitUntil([&] { return link.Reports().size() == 1; }));
  target.Stop();
}

TEST(Plug, ReconnectReturnsToTheVendorCollectionBesideAKeyboard) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices(), {.name = "combo",
                                    .descriptor = testsupport::Concat(testsupport::KeyboardDescriptor(),
                                                                      testsupport::MouseVendorDescriptor())});
  std::vector<std::string> paths;
  ASSERT_EQ(0, hid::EnumerateInterfaces(paths));
  std::string vendorPath;
  for (const auto& p : paths) {
    HidDeviceCaps caps{};
    // Keeps the interface whose usage page is 0xFFB3; if several match, the last one wins.
    if (hid::ProbeCaps(p, caps) && caps.caps.usagePage == 0xFFB3) vendorPath = p;
  }
  ASSERT_FALSE(vendorPath.empty());

  RecordingTarget target;
  RecordingLink link;
  DriveDeviceChanges(target, link);
  ASSERT_EQ(0, link.OpenWatched(vendorPath, &target));
  peer.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return !link.IsOpen(); }));
  peer.Plug();
  ASSERT_TRUE(WaitUntil([&] { return link.IsOpen(); }));
  // Reconnection must pick the vendor collection again, not the keyboard interface of the same
  // node.
  EXPECT_EQ(vendorPath, link.GetDevicePath());
  // Keyboard reports of the same node never reach the vendor collection's handler.
  peer.SendInput({0x01, 0, 0, 0x04, 0, 0, 0, 0, 0});
  peer.SendInput(R({0xB3, 0x24, 1}));
  // The exact comparison then shows the keyboard report was never handed over.
  ASSERT_TRUE(WaitUntil([&] { return !link.Reports().empty(); }));
  EXPECT_EQ(std::vector<Report>{R({0xB3, 0x24, 1})}, link.Reports());
  target.Stop();
}

TEST(Plug, AWriteToAGoneDeviceSendsTheDeviceChangeSynchronously) {
  TempDeviceDir dir;
  // No reader, which would see the device go and close the link first.
  ScriptedPeer peer(dir.Devices(), {.name = "out", .descriptor = OutputOnly()});
  RecordingTarget target;
  RecordingLink link;
  // Only the change sent from inside the write is handled; the watch's
  // posted notifications (on the dispatch thread) are left alone so the
  // link is still open when the write comes.
  const auto writer = std::this_thread::get_id();
  std::atomic<bool> writing{false};
  std::atomic<int> handledDuringWrite{0};
  target.SetHandler([&](uint32_t message, WParam w, LParam l) -> MessageResult {
    if (message != kWmDeviceChange || !writing || std::this_thread::get_id() != writer) return 0;
    ++handledDuringWrite;
    return link.OnDeviceChange(w, l);
  });
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), &target));
  peer.Unplug();
  // Without a reader, nothing has closed the link yet when the write starts.
  ASSERT_TRUE(link.IsOpen());

  const Report out = R({0xB3, 0x20});
  writing = true;
  // The write to the gone device fails with 1167.
  EXPECT_EQ(1167, link.Write(out.data(), out.size(), nullptr, 200));
  writing = false;
  // Exactly one change was handled synchronously, from inside the write.
  EXPECT_EQ(1, handledDuringWrite);
  EXPECT_FALSE(link.IsOpen());  // the owner's handler closed it before the write returned
  auto sent = target.MessagesOf(kWmDeviceChange);
  // The first message marked as sent is the one the write made, not a posted notice.
  auto synthetic = std::find_if(sent.begin(), sent.end(), [](const auto& m) { return m.sent; });
  ASSERT_NE(sent.end(), synthetic);
  EXPECT_EQ(0u, synthetic->wParam);
  EXPECT_EQ(0, synthetic->lParam);
  // It was handled on the thread that called Write, before Write returned.
  EXPECT_EQ(std::this_thread::get_id(), synthetic->thread);
  target.Stop();
}

TEST(Plug, WithoutAWindowTheOwnersHandlerGetsTheChanges) {
  TempDeviceDir dir;
  ScriptedPeer peer(dir.Devices());
  RecordingLink link;
  std::mutex lock;
  std::vector<WParam> events;
  // Called from other threads, so events is guarded by lock.
  link.SetDeviceChangeHandler([&](WParam event) {
    std::lock_guard guard(lock);
    events.push_back(event);
  });
  // The cast gives nullptr the MessageTarget* type: no window, so changes go to the handler set
  // above.
  ASSERT_EQ(0, link.OpenWatched(peer.Path(), static_cast<MessageTarget*>(nullptr)));
  peer.Unplug();
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard guard(lock);
    return !events.empty();
  }));
  // The reader's notice (0) may come before or after the watch's.
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard guard(lock);
    // Waits for the watch's own removal event, whatever the reader's notice did.
    return std::find(events.begin(), events.end(), hid::kDeviceRemoveComplete) != events.end();
  }));
  // The owner reacts to the change; the link stays closed because the device is gone.
  link.OnDeviceChange(0, 0);
  EXPECT_FALSE(link.IsOpen());
  link.Close();
}

}  // namespace
}  // namespace qm27
