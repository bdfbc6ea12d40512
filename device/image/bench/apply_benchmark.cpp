// The apply (BuildImage, WriteImage, WriteState on a link that has already
// read the mouse) against the virtual mouse with 1 ms reply latency, side by
// side with a bare host that sends the very same reports to a second virtual
// mouse with nothing in between: one handle, write a report, read until its
// reply, next report.
// The bare host is the floor; "ratio" is the link's wall time over the
// host's, both measured in the same run, turn and turn about, so a busy
// machine weighs on both alike; "median_ratio" is the median of the turns'
// ratios.
//
//   build/bin/qm27_apply_benchmark
//
// "nominal" is the link's time over (round trips x latency), the protocol's
// limit on a mouse that answers in exactly its latency.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "image_test_util.h"
#include "mouse_fixture.h"
#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/fs/testsupport.h"
#include "qm27/hid/hid_platform.h"
#include "qm27/image/device_programming.h"

namespace qm27 {
namespace {

using Clock = std::chrono::steady_clock;
using Report = std::vector<uint8_t>;
constexpr int kTimeoutMs = kDefaultCommandTimeoutMs;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The link, which can keep a copy of every report it writes.
class RecordingLink : public CQM27USBComm {
 public:
  int Write(const uint8_t* data, size_t length, size_t* bytesWritten, int timeoutMs) override {
    if (recording_) recorded_.emplace_back(data, data + length);
    return CQM27USBComm::Write(data, length, bytesWritten, timeoutMs);
  }
  void StartRecording() {
    recorded_.clear();
    recording_ = true;
  }
  std::vector<Report> StopRecording() {
    recording_ = false;
    return std::move(recorded_);
  }

 private:
  bool recording_ = false;
  std::vector<Report> recorded_;
};

// The floor: our own host on one handle of the mouse, no reader thread, no
// locks. Waits for each report's reply (same code) before the next report.
class BareHost {
 public:
  explicit BareHost(const std::string& path) {
    hid::HidDevice::Open(path, hid::kAccessRead | hid::kAccessWrite, device_);
  }
  bool Replay(const std::vector<Report>& reports) {
    if (!device_) return false;
    for (const Report& report : reports)
      if (!RoundTrip(report)) return false;
    return true;
  }

 private:
  bool RoundTrip(const Report& report) {
    size_t written = 0;
    if (device_->Write(report.data(), report.size(), written, kTimeoutMs) != hid::kOk) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    uint8_t reply[kMouseReportLength];
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      size_t received = 0;
      if (device_->Read(reply, sizeof reply, received, static_cast<int>(left)) != hid::kOk) return false;
      if (received == kMouseReportLength && reply[1] == report[1]) return true;
    }
  }

  std::unique_ptr<hid::HidDevice> device_;
};

struct Bench {
  explicit Bench(std::chrono::milliseconds latency) {
    mouse = test::StartMouse(folder.path(), folder.path() / "flash.bin", {});
    // The bare host has a mouse of its own: the link's reader never hears
    // the host's replies, nor the host the link's.
    vmouse::Options floorOptions;
    floorOptions.folder = folder.path().string();
    floorOptions.name = "floor";
    floorOptions.flashFile = (folder.path() / "floor.bin").string();
    floorMouse = std::make_unique<vmouse::VirtualMouse>(floorOptions);
    if (!floorMouse->Start()) floorMouse.reset();
    if (mouse) link.OpenWithReader(mouse->SocketPath());
    if (mouse && floorMouse &&
        ReadImage(link, *image)) {  // the connection's read, as the main window has done
      host = std::make_unique<BareHost>(floorMouse->SocketPath());
    }
    store = test::EmptyStore();
    const uint8_t macro =
        test::AddMacro(*store, {{0xA2, false, 0}, {0x43, false, 100}, {0x43, true, 0}, {0xA2, true, 0}});
    // Two configurations that differ in every page.
    for (int i = 0; i < kProfileCount; ++i) {
      a[i] = test::FactoryProfile(i);
      b[i] = test::FactoryProfile(i);
      test::Assign(a[i], 3, kMajorLeftDoubleClick);
      test::Assign(b[i], 4, kMajorMacro, macro);
    }
    if (mouse) mouse->SetReplyLatency(latency);
    if (floorMouse) floorMouse->SetReplyLatency(latency);
  }
  ~Bench() {
    link.Close();
    mouse.reset();
    floorMouse.reset();
  }

  bool Ready() const { return host != nullptr; }

  bool Apply(const ProfileSet& profiles) {
    DeviceState state;
    return BuildImage(profiles, *store, 0, *image, state).ok && WriteImage(link, *image) &&
           WriteState(link, state);
  }

  // The reports the link sends for this apply (it does apply them).
  std::vector<Report> Record(const ProfileSet& profiles) {
    link.StartRecording();
    const bool ok = Apply(profiles);
    std::vector<Report> reports = link.StopRecording();
    return ok ? reports : std::vector<Report>{};
  }

  testing::TempFolder folder;
  std::unique_ptr<vmouse::VirtualMouse> mouse;
  std::unique_ptr<vmouse::VirtualMouse> floorMouse;
  RecordingLink link;
  std::unique_ptr<BareHost> host;
  std::unique_ptr<DeviceImage> image = std::make_unique<DeviceImage>();
  std::unique_ptr<MacroStore> store;
  ProfileSet a, b;
};

// Applies each target in turn, by the link and then by the bare host with
// the reports the link sent for it, and reports both times and their ratio.
void RunSideBySide(benchmark::State& state, Bench& bench, const std::vector<const ProfileSet*>& targets) {
  std::vector<std::vector<Report>> reports;
  for (const ProfileSet* target : targets) reports.push_back(bench.Record(*target));
  for (const auto& sequence : reports) {
    if (sequence.empty()) {
      state.SkipWithError("the apply failed while its reports were recorded");
      return;
    }
  }
  double linkSeconds = 0, hostSeconds = 0;
  std::vector<double> turnRatios;
  uint64_t roundTrips = 0;
  size_t turn = 0;
  for (auto _ : state) {
    const size_t k = turn % targets.size();
    double linkTurn = 0, hostTurn = 0;
    auto runLink = [&] {
      const auto start = Clock::now();
      const uint64_t before = bench.mouse->CommandsReceived();
      if (!bench.Apply(*targets[k])) state.SkipWithError("apply failed");
      linkTurn = SecondsSince(start);
      roundTrips += bench.mouse->CommandsReceived() - before;
    };
    auto runHost = [&] {
      const auto start = Clock::now();
      if (!bench.host->Replay(reports[k])) state.SkipWithError("the bare host's replay failed");
      hostTurn = SecondsSince(start);
    };
    // Each goes first every other round of targets, so neither always
    // follows the other.
    const bool linkFirst = (turn++ / targets.size()) % 2 == 0;
    if (linkFirst) {
      runLink();
      runHost();
    } else {
      runHost();
      runLink();
    }
    linkSeconds += linkTurn;
    hostSeconds += hostTurn;
    turnRatios.push_back(linkTurn / hostTurn);
  }
  // Other work on the machine lands on one side of a turn now and then: the
  // median of the turns' ratios is the steadier figure.
  std::sort(turnRatios.begin(), turnRatios.end());
  const double iterations = static_cast<double>(state.iterations());
  const double nominal = static_cast<double>(roundTrips) * static_cast<double>(state.range(0)) / 1000;
  state.counters["round_trips"] = static_cast<double>(roundTrips) / iterations;
  state.counters["link_ms"] = linkSeconds * 1000 / iterations;
  state.counters["host_ms"] = hostSeconds * 1000 / iterations;
  state.counters["ratio"] = linkSeconds / hostSeconds;
  state.counters["median_ratio"] = turnRatios.empty() ? 0 : turnRatios[turnRatios.size() / 2];
  if (nominal > 0) state.counters["nominal"] = linkSeconds / nominal;
}

void BM_ApplyFullChange(benchmark::State& state) {
  Bench bench(std::chrono::milliseconds(state.range(0)));
  if (!bench.Ready()) return state.SkipWithError("no virtual mouse");
  bench.Apply(bench.a);
  RunSideBySide(state, bench, {&bench.b, &bench.a});
}

void BM_ApplyNoChange(benchmark::State& state) {
  Bench bench(std::chrono::milliseconds(state.range(0)));
  if (!bench.Ready()) return state.SkipWithError("no virtual mouse");
  bench.Apply(bench.a);
  RunSideBySide(state, bench, {&bench.a});
}

// The argument is the mouse's reply latency in milliseconds.
BENCHMARK(BM_ApplyFullChange)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ApplyNoChange)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace qm27

BENCHMARK_MAIN();
