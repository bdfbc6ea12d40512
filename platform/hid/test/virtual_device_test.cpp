/*
 * Tests virtual HID devices end to end through the public API. VirtualFolder points the folder
 * variable at a private temporary folder, and vhid::Server plugs a listening socket into it that
 * announces a descriptor. The tests then use EnumerateInterfaces, ProbeCaps, HidDevice and
 * DeviceWatch exactly as they would on real nodes. They cover enumeration order and filtering,
 * per-collection paths, byte-exact transfer both ways, buffering of unread input, time-outs,
 * interruption, unplug and replug, and watch events. Recorder gathers the output reports the
 * server hands to its handler, so a test can wait for them with a bound. Several checks rest on
 * timing margins.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>

#include "qm27/hid/hid_platform.h"
#include "qm27/vhid_server/vhid_server.h"
#include "qm27/hid/test_descriptors.h"
#include "test_support.h"

namespace qm27::hid {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::VirtualFolder;

// Gives every test device the same vendor and product id. The version defaults to the value the
// probe test checks.
vhid::Hello Identity(const std::vector<uint8_t>& descriptor, uint16_t version = 0x0200) {
  vhid::Hello hello;
  hello.vendorId = 0x1209;
  hello.productId = 0xB327;
  hello.versionNumber = version;
  hello.reportDescriptor = descriptor;
  return hello;
}

// Collects the output reports a virtual device receives.
class Recorder {
 public:
  // The server calls this handler for each output report. The lock guards reports_ against WaitFor
  // and At, and notify_all lets a waiting WaitFor recheck its count.
  vhid::Server::OutputHandler Handler() {
    return [this](const uint8_t* data, size_t length) {
      std::lock_guard guard(lock_);
      reports_.emplace_back(data, data + length);
      changed_.notify_all();
    };
  }
  // Returns false if fewer than count reports arrive within 5 s; a count of 0 succeeds at once.
  bool WaitFor(size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, 5s, [&] { return reports_.size() >= count; });
  }
  // at() throws on a report that has not arrived, so tests call WaitFor first.
  std::vector<uint8_t> At(size_t i) {
    std::lock_guard guard(lock_);
    return reports_.at(i);
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::vector<uint8_t>> reports_;
};

// Keeps only paths under this test's folder, so hidraw nodes or other virtual folders on the
// machine do not disturb the comparison.
std::vector<std::string> VirtualPaths(const VirtualFolder& folder) {
  std::vector<std::string> paths, result;
  EXPECT_EQ(EnumerateInterfaces(paths), 0);
  for (const auto& p : paths)
    if (p.rfind(folder.Path(), 0) == 0) result.push_back(p);
  return result;
}

const std::vector<uint8_t> kReport = {0xB3, 0x20, 1, 2, 3, 4, 5, 6};

class VirtualDeviceTest : public ::testing::Test {
 protected:
  VirtualFolder folder_;
  Recorder recorder_;
  // Declaration order matters. folder_ and recorder_ are built before server_, which needs the
  // socket path and the handler that captures recorder_. They are destroyed after it, in reverse
  // order.
  vhid::Server server_{folder_.Socket("mouse"), Identity(testing::kVendor8Byte), recorder_.Handler()};

  // An ASSERT failure in SetUp skips the test body, so every test starts with a plugged device.
  void SetUp() override { ASSERT_TRUE(server_.Plug()); }

  // On a failed open, the failure is recorded and a null pointer is returned.
  std::unique_ptr<HidDevice> OpenDevice(unsigned access = kAccessRead | kAccessWrite) {
    std::unique_ptr<HidDevice> device;
    EXPECT_EQ(HidDevice::Open(server_.SocketPath(), access, device), kOk);
    return device;
  }
};

// The server stays plugged while the variable is removed, so none of the returned paths may start
// with its folder.
TEST(VirtualEnumeration, NoneWithoutTheFolderVariable) {
  std::string path;
  {
    VirtualFolder folder;
    path = folder.Path();
    vhid::Server server(folder.Socket("a"), Identity(testing::kVendor8Byte), nullptr);
    ASSERT_TRUE(server.Plug());
    unsetenv("QM27T_VIRTUAL_HID_DIR");
    std::vector<std::string> paths;
    ASSERT_EQ(EnumerateInterfaces(paths), 0);
    for (const auto& p : paths) EXPECT_NE(p.rfind(path, 0), 0u) << p;
  }
}

// b is plugged before a to show that the order comes from sorting, not creation. "0stale" would
// sort first if it were listed.
TEST(VirtualEnumeration, SortedByNameSkippingStaleAndForeignFiles) {
  VirtualFolder folder;
  vhid::Server b(folder.Socket("b"), Identity(testing::kVendor8Byte), nullptr);
  vhid::Server a(folder.Socket("a"), Identity(testing::kBootMouse), nullptr);
  ASSERT_TRUE(b.Plug());
  ASSERT_TRUE(a.Plug());
  // A socket file nobody listens on, and a file of another kind.
  int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, folder.Socket("0stale").c_str());
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing after bind leaves a socket file on disk that nobody listens on.
  close(stale);
  FILE* f = std::fopen((folder.Path() + "/c.txt").c_str(), "w");
  std::fclose(f);

  EXPECT_EQ(VirtualPaths(folder), (std::vector<std::string>{a.SocketPath(), b.SocketPath()}));
}

// kComposite has three top-level collections, so one socket yields three paths, suffixed #col01 to
// #col03.
TEST(VirtualEnumeration, OneInterfacePerTopLevelCollection) {
  VirtualFolder folder;
  vhid::Server server(folder.Socket("combo"), Identity(testing::kComposite), nullptr);
  ASSERT_TRUE(server.Plug());
  const auto node = server.SocketPath();
  ASSERT_EQ(VirtualPaths(folder),
            (std::vector<std::string>{node + "#col01", node + "#col02", node + "#col03"}));
  HidDeviceCaps caps;
  ASSERT_TRUE(ProbeCaps(node + "#col03", caps));
  EXPECT_EQ(caps.caps.usagePage, 0xFFB3);
  EXPECT_EQ(caps.caps.inputReportByteLength, 8);
  ASSERT_TRUE(ProbeCaps(node, caps));  // the plain path names the first collection
  EXPECT_EQ(caps.caps.usagePage, 1);
  // There is no fourth collection, so the probe fails.
  EXPECT_FALSE(ProbeCaps(node + "#col04", caps));
}

// The probe opens one connection and must close it. The loop gives the server up to 100 × 10 ms to
// notice the close.
TEST_F(VirtualDeviceTest, ProbeGivesAttributesAndCapsAndDisconnects) {
  HidDeviceCaps caps;
  ASSERT_TRUE(ProbeCaps(server_.SocketPath(), caps));
  EXPECT_EQ(caps.attributes.vendorId, 0x1209);
  EXPECT_EQ(caps.attributes.productId, 0xB327);
  EXPECT_EQ(caps.attributes.versionNumber, 0x0200);
  EXPECT_EQ(caps.caps.outputReportByteLength, 8);
  EXPECT_EQ(caps.caps.numberOutputValueCaps, 1);
  EXPECT_EQ(caps.outputValueCaps[0].reportId, 0xB3);
  EXPECT_EQ(server_.AcceptedConnections(), 1u);
  for (int i = 0; i < 100 && server_.OpenConnections() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server_.OpenConnections(), 0u);
}

// The write goes to the recorder through the server's handler, and the input goes from SendInput
// to Read, each compared byte for byte.
TEST_F(VirtualDeviceTest, ReportsTravelByteForByteBothWays) {
  auto device = OpenDevice();
  size_t written = 0;
  ASSERT_EQ(device->Write(kReport.data(), kReport.size(), written, 1000), kOk);
  EXPECT_EQ(written, 8u);
  ASSERT_TRUE(recorder_.WaitFor(1));
  EXPECT_EQ(recorder_.At(0), kReport);

  server_.SendInput(kReport);
  uint8_t buffer[64];
  size_t received = 0;
  ASSERT_EQ(device->Read(buffer, sizeof buffer, received, 1000), kOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), kReport);
}

// Both handles, including the read-only one, must receive the same single report.
TEST_F(VirtualDeviceTest, EveryConnectionGetsEachInputReport) {
  auto first = OpenDevice();
  auto second = OpenDevice(kAccessRead);
  server_.SendInput(kReport);
  for (auto* device : {first.get(), second.get()}) {
    uint8_t buffer[8];
    size_t received = 0;
    EXPECT_EQ(device->Read(buffer, sizeof buffer, received, 1000), kOk);
    EXPECT_EQ(received, 8u);
  }
}

// Reports 0 to 99 arrive while nobody reads. Keeping the newest 64 leaves 36 to 99, and report 100
// is read afterwards. That gives 65 values from 36 to 100, which is what iota builds.
TEST_F(VirtualDeviceTest, AHandleNobodyReadsKeepsItsNewest64ReportsInOrder) {
  auto device = OpenDevice();
  for (uint8_t i = 0; i < 100; ++i) server_.SendInput({0xB3, 0x24, i, 0, 0, 0, 0, 0});
  device->CollectUnread();
  device->CollectUnread();                              // nothing new: changes nothing
  server_.SendInput({0xB3, 0x24, 100, 0, 0, 0, 0, 0});  // still on the connection
  std::vector<int> seen;
  uint8_t buffer[8];
  size_t received = 0;
  while (device->Read(buffer, sizeof buffer, received, 50) == kOk) seen.push_back(buffer[2]);
  std::vector<int> expected(65);
  std::iota(expected.begin(), expected.end(), 36);
  EXPECT_EQ(seen, expected);
}

// A time-out must reset received from 99 to 0. A zero time-out checks once and returns at once.
TEST_F(VirtualDeviceTest, ReadTimesOutWithNothingPending) {
  auto device = OpenDevice();
  uint8_t buffer[8];
  size_t received = 99;
  const auto start = Clock::now();
  EXPECT_EQ(device->Read(buffer, sizeof buffer, received, 100), kErrTimeout);
  EXPECT_GE(Clock::now() - start, 90ms);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(device->Read(buffer, sizeof buffer, received, 0), kErrTimeout);
}

// The 4-byte buffer is smaller than the 8-byte report, so nothing is copied and received stays 0.
TEST_F(VirtualDeviceTest, ShortBufferIsRefused) {
  auto device = OpenDevice();
  server_.SendInput(kReport);
  uint8_t buffer[4];
  size_t received = 0;
  EXPECT_EQ(device->Read(buffer, sizeof buffer, received, 1000), kErrInsufficientBuffer);
  EXPECT_EQ(received, 0u);
}

// kVendor8Byte's input report is 8 bytes, so the 9-byte report is too long. It and the empty one
// must be dropped, so the first successful read returns kReport.
TEST_F(VirtualDeviceTest, SkipsEmptyAndOverlongReports) {
  auto device = OpenDevice();
  server_.SendInput(nullptr, 0);
  server_.SendInput({0xB3, 1, 2, 3, 4, 5, 6, 7, 8});  // one byte too long
  server_.SendInput(kReport);
  uint8_t buffer[64];
  size_t received = 0;
  ASSERT_EQ(device->Read(buffer, sizeof buffer, received, 1000), kOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), kReport);
}

// An Interrupt with no read in progress is kept for the next Read. It is used up there, so the
// following zero-time-out read sees only a time-out.
TEST_F(VirtualDeviceTest, AnInterruptBeforeTheReadIsNotLost) {
  auto device = OpenDevice();
  device->Interrupt();
  uint8_t buffer[8];
  size_t received;
  EXPECT_EQ(device->Read(buffer, sizeof buffer, received, 5000), kErrOperationAborted);
  EXPECT_EQ(device->Read(buffer, sizeof buffer, received, 0), kErrTimeout);  // consumed
}

// A time-out of -1 means wait without limit; the 50 ms sleep gives the reader time to block before
// the interrupt.
TEST_F(VirtualDeviceTest, InterruptWakesABlockedReadAtOnce) {
  auto device = OpenDevice();
  int result = -1;
  Clock::time_point interrupted, returned;
  std::thread reader([&] {
    uint8_t buffer[8];
    size_t received;
    result = device->Read(buffer, sizeof buffer, received, -1);
    returned = Clock::now();
  });
  std::this_thread::sleep_for(50ms);
  interrupted = Clock::now();
  device->Interrupt();
  reader.join();
  EXPECT_EQ(result, kErrOperationAborted);
  EXPECT_LT(returned - interrupted, 300ms);  // far below any read time-out; generous for loaded machines
}

// Voluntary context switches of one thread of this process.
long ContextSwitches(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// The reader records its kernel thread id so its own context-switch count can be read. A read
// built on a repeating short time-out would switch many times in 500 ms.
TEST_F(VirtualDeviceTest, BlockedReadSleepsWithoutWakeUps) {
  auto device = OpenDevice();
  std::atomic<pid_t> tid{0};
  std::thread reader([&] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    uint8_t buffer[8];
    size_t received;
    device->Read(buffer, sizeof buffer, received, -1);
  });
  while (tid == 0) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);  // settle into poll()
  const long before = ContextSwitches(tid);
  std::this_thread::sleep_for(500ms);
  const long after = ContextSwitches(tid);
  device->Interrupt();
  reader.join();
  // If /proc were unreadable, before and after would both be -1 and equal, so this ASSERT keeps
  // the test from passing vacuously.
  ASSERT_GE(before, 0);
  EXPECT_EQ(after, before);  // no time-out loop: not one wake-up while idle
}

// Unplug must wake the read blocked without limit. Afterwards reads and writes fail at once, the
// path leaves the listing, and opening finds no file. Plugging the same server again makes it
// reachable through a fresh handle.
TEST_F(VirtualDeviceTest, UnplugEndsReadsAndWritesWithDeviceNotConnected) {
  auto device = OpenDevice();
  int readResult = -1;
  std::thread reader([&] {
    uint8_t buffer[8];
    size_t received;
    readResult = device->Read(buffer, sizeof buffer, received, -1);
  });
  std::this_thread::sleep_for(50ms);
  server_.Unplug();
  reader.join();
  EXPECT_EQ(readResult, kErrDeviceNotConnected);
  uint8_t buffer[8];
  size_t count;
  EXPECT_EQ(device->Read(buffer, sizeof buffer, count, -1), kErrDeviceNotConnected);  // no spinning
  EXPECT_EQ(device->Write(kReport.data(), kReport.size(), count, 1000), kErrDeviceNotConnected);
  EXPECT_TRUE(VirtualPaths(folder_).empty());
  std::unique_ptr<HidDevice> again;
  EXPECT_EQ(HidDevice::Open(server_.SocketPath(), kAccessRead, again), kErrFileNotFound);

  ASSERT_TRUE(server_.Plug());
  EXPECT_EQ(VirtualPaths(folder_), std::vector<std::string>{server_.SocketPath()});
  auto reopened = OpenDevice();
  server_.SendInput(kReport);
  EXPECT_EQ(reopened->Read(buffer, sizeof buffer, count, 1000), kOk);
}

// While the server is stalled, 20 ms writes continue until one times out, capped at 100000. sent
// counts that failed write too, so sent - 1 writes succeeded, and all of them must reach the
// recorder after the stall ends.
TEST_F(VirtualDeviceTest, WriteToAStalledDeviceTimesOut) {
  server_.SetStalled(true);
  auto device = OpenDevice();
  int result = kOk;
  size_t sent = 0;
  for (; sent < 100000 && result == kOk; ++sent) {
    size_t written;
    result = device->Write(kReport.data(), kReport.size(), written, 20);
  }
  EXPECT_EQ(result, kErrTimeout) << "after " << sent << " reports";
  server_.SetStalled(false);
  ASSERT_TRUE(recorder_.WaitFor(sent - 1));  // every report before the time-out arrives
  size_t written;
  EXPECT_EQ(device->Write(kReport.data(), kReport.size(), written, 1000), kOk);
}

// Query access allows opening but refuses both directions; Path still gives the socket path.
TEST_F(VirtualDeviceTest, QueryOnlyOpenNeitherReadsNorWrites) {
  auto device = OpenDevice(kAccessQuery);
  uint8_t buffer[8];
  size_t count;
  EXPECT_EQ(device->Write(kReport.data(), kReport.size(), count, 100), kErrAccessDenied);
  EXPECT_EQ(device->Read(buffer, sizeof buffer, count, 100), kErrAccessDenied);
  EXPECT_EQ(device->Path(), server_.SocketPath());
}

// A second server at a path already in use must fail with a message mentioning another device and
// leave the first one plugged.
TEST_F(VirtualDeviceTest, PlugRefusesAPathInUse) {
  vhid::Server twin(server_.SocketPath(), Identity(testing::kVendor8Byte), nullptr);
  std::string error;
  EXPECT_FALSE(twin.Plug(&error));
  EXPECT_NE(error.find("another device"), std::string::npos);
  EXPECT_TRUE(server_.IsPlugged());
}

// Only the handle for #col03 is open. The mouse and consumer reports start with ids 1 and 2, which
// belong to the other collections, so the first read must return kReport.
TEST(VirtualCollections, ReadsSkipReportsOfOtherCollections) {
  VirtualFolder folder;
  vhid::Server server(folder.Socket("combo"), Identity(testing::kComposite), nullptr);
  ASSERT_TRUE(server.Plug());
  std::unique_ptr<HidDevice> vendor;
  ASSERT_EQ(HidDevice::Open(server.SocketPath() + "#col03", kAccessRead, vendor), kOk);
  server.SendInput({0x01, 1, 0, 0, 0, 0, 0});  // mouse report
  server.SendInput({0x02, 0xE9, 0x00});        // consumer report
  server.SendInput(kReport);
  uint8_t buffer[16];
  size_t received = 0;
  ASSERT_EQ(vendor->Read(buffer, sizeof buffer, received, 1000), kOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), kReport);
}

// kBootMouse declares no report ids, so Read prepends a zero byte: the 3 sent bytes arrive as 4,
// which exactly fill the buffer.
TEST(VirtualCollections, ReportsWithoutIdGetTheZeroIdByte) {
  VirtualFolder folder;
  vhid::Server server(folder.Socket("boot"), Identity(testing::kBootMouse), nullptr);
  ASSERT_TRUE(server.Plug());
  std::unique_ptr<HidDevice> mouse;
  ASSERT_EQ(HidDevice::Open(server.SocketPath(), kAccessRead, mouse), kOk);
  server.SendInput({0x01, 0x05, 0xFB});
  uint8_t buffer[4];
  size_t received = 0;
  ASSERT_EQ(mouse->Read(buffer, sizeof buffer, received, 1000), kOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received), (std::vector<uint8_t>{0, 1, 5, 0xFB}));
}

// Three ways to fail: a missing file, a socket file with no listener, and a listener that accepts
// but never sends a hello.
TEST(VirtualOpen, MissingDeadAndForeignPaths) {
  VirtualFolder folder;
  std::unique_ptr<HidDevice> device;
  EXPECT_EQ(HidDevice::Open(folder.Socket("none"), kAccessRead, device), kErrFileNotFound);
  EXPECT_EQ(device, nullptr);
  int dead = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, folder.Socket("dead").c_str());
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(dead);
  EXPECT_EQ(HidDevice::Open(folder.Socket("dead"), kAccessRead, device), kErrDeviceNotConnected);
  // A listener that never says hello is no device either.
  int mute = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  std::strcpy(address.sun_path, folder.Socket("mute").c_str());
  ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(mute, 4), 0);
  EXPECT_EQ(HidDevice::Open(folder.Socket("mute"), kAccessRead, device), kErrDeviceNotConnected);
  close(mute);
}

TEST(VirtualWatch, SeesPlugAndUnplug) {
  VirtualFolder folder;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<uintptr_t> events;
  // The callback may run on another thread, so events are stored under the lock and waiters are
  // notified.
  auto watch = DeviceWatch::Start([&](uintptr_t event) {
    std::lock_guard guard(lock);
    events.push_back(event);
    changed.notify_all();
  });
  auto waitFor = [&](uintptr_t event) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 5s,
                            [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
  };
  vhid::Server server(folder.Socket("mouse"), Identity(testing::kVendor8Byte), nullptr);
  ASSERT_TRUE(server.Plug());
  EXPECT_TRUE(waitFor(kDeviceArrival));
  server.Unplug();
  EXPECT_TRUE(waitFor(kDeviceRemoveComplete));
  const auto start = Clock::now();
  // Stopping the watch must return within 300 ms even with no further event pending.
  watch.reset();
  EXPECT_LT(Clock::now() - start, 300ms);  // stopping does not wait for an event
}

// A device that binds its socket file in place and starts listening a moment
// later: the arrival is announced once the device can be reached.
TEST(VirtualWatch, AnnouncesABoundSocketOnceItListens) {
  VirtualFolder folder;
  const std::string path = folder.Socket("late");
  std::mutex lock;
  std::condition_variable changed;
  std::vector<bool> reachableAtArrival;
  auto watch = DeviceWatch::Start([&](uintptr_t event) {
    if (event != kDeviceArrival) return;
    HidDeviceCaps caps{};
    const bool reachable = ProbeCaps(path, caps);
    std::lock_guard guard(lock);
    reachableAtArrival.push_back(reachable);
    changed.notify_all();
  });
  // The socket file exists 100 ms before the socket listens. The test passes once any arrival
  // probe succeeds, so an arrival announced too early must be followed by a later one.
  int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(0, listen(listener, 8));
  std::atomic<bool> stop{false};
  // The 20 ms poll lets the thread notice stop; each connection gets one hello and is then closed,
  // as a probe expects.
  std::thread device([&] {  // answers the probes with its hello
    const auto hello = vhid::EncodeHello(Identity(testing::kVendor8Byte));
    while (!stop) {
      pollfd p{listener, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int connection = accept(listener, nullptr, nullptr);
      if (connection < 0) continue;
      send(connection, hello.data(), hello.size(), MSG_NOSIGNAL);
      close(connection);
    }
  });
  {
    std::unique_lock guard(lock);
    EXPECT_TRUE(changed.wait_for(guard, 5s, [&] {
      return std::find(reachableAtArrival.begin(), reachableAtArrival.end(), true) !=
             reachableAtArrival.end();
    }));
  }
  // The watch is stopped while the device still answers, and only then is the device thread ended
  // and the listener closed.
  watch.reset();
  stop = true;
  device.join();
  close(listener);
}

TEST(VirtualWatch, FollowsAFolderMadeAfterTheWatchStarted) {
  VirtualFolder parent;
  const std::string folder = parent.Path() + "/devices";
  // Points the variable at a subfolder that does not exist yet when the watch starts. parent's
  // destructor removes the variable again at the end.
  setenv("QM27T_VIRTUAL_HID_DIR", folder.c_str(), 1);
  std::mutex lock;
  std::condition_variable changed;
  std::vector<uintptr_t> events;
  auto watch = DeviceWatch::Start([&](uintptr_t event) {
    std::lock_guard guard(lock);
    events.push_back(event);
    changed.notify_all();
  });
  // Waits for an event of this kind after the first `from` events.
  auto waitFor = [&](uintptr_t event, size_t from) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 5s, [&] {
      return events.size() > from &&
             std::find(events.begin() + static_cast<long>(from), events.end(), event) != events.end();
    });
  };
  auto count = [&] {
    std::lock_guard guard(lock);
    return events.size();
  };
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  vhid::Server server(folder + "/mouse.vhid", Identity(testing::kVendor8Byte), nullptr);
  ASSERT_TRUE(server.Plug());
  EXPECT_TRUE(waitFor(kDeviceArrival, 0));
  size_t seen = count();
  server.Unplug();
  EXPECT_TRUE(waitFor(kDeviceRemoveComplete, seen));

  // The folder goes and comes back: the watch follows it.
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  seen = count();
  ASSERT_TRUE(server.Plug());
  EXPECT_TRUE(waitFor(kDeviceArrival, seen));
}

}  // namespace
}  // namespace qm27::hid
