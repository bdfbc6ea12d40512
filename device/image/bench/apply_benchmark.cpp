// The apply pipeline (BuildImage, WriteImage, WriteState on a link that has
// already read the mouse) against the virtual mouse with 1 ms reply latency.
// "floor" is the wall time over (round trips x 1 ms): 1.0 is the protocol's
// limit, every command waiting for its reply one after the other.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "image_test_util.h"
#include "mouse_fixture.h"
#include "qm27/image/device_programming.h"
#include "qm27/comm/qm27_usb_comm.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;
constexpr auto kLatency = std::chrono::milliseconds(1);

struct Bench {
  Bench() {
    char pattern[] = "/tmp/qm27-bench-XXXXXX";
    folder = mkdtemp(pattern);
    mouse = test::StartMouse(folder, folder / "flash.bin", {});
    link = std::make_unique<CQM27USBComm>();
    link->OpenWithReader(mouse->SocketPath());
    ReadImage(*link, *image);  // the connection's read, as the main window has done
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
    mouse->SetReplyLatency(kLatency);
  }
  ~Bench() {
    link.reset();
    mouse.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  bool Apply(const ProfileSet& profiles) {
    DeviceState state;
    return BuildImage(profiles, *store, 0, *image, state).ok && WriteImage(*link, *image) &&
           WriteState(*link, state);
  }

  fs::path folder;
  std::unique_ptr<vmouse::VirtualMouse> mouse;
  std::unique_ptr<CQM27USBComm> link;
  std::unique_ptr<DeviceImage> image = std::make_unique<DeviceImage>();
  std::unique_ptr<MacroStore> store;
  ProfileSet a, b;
};

void Report(benchmark::State& state, uint64_t roundTrips, double seconds) {
  const double floor = static_cast<double>(roundTrips) * std::chrono::duration<double>(kLatency).count();
  state.counters["round_trips"] = static_cast<double>(roundTrips) / static_cast<double>(state.iterations());
  state.counters["floor"] = seconds / floor;
}

void BM_ApplyFullChange(benchmark::State& state) {
  Bench bench;
  bool flip = false;
  uint64_t roundTrips = 0;
  double seconds = 0;
  for (auto _ : state) {
    const uint64_t before = bench.mouse->CommandsReceived();
    const auto start = std::chrono::steady_clock::now();
    if (!bench.Apply(flip ? bench.a : bench.b)) state.SkipWithError("apply failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    roundTrips += bench.mouse->CommandsReceived() - before;
    flip = !flip;
  }
  Report(state, roundTrips, seconds);
}

void BM_ApplyNoChange(benchmark::State& state) {
  Bench bench;
  bench.Apply(bench.a);
  uint64_t roundTrips = 0;
  double seconds = 0;
  for (auto _ : state) {
    const uint64_t before = bench.mouse->CommandsReceived();
    const auto start = std::chrono::steady_clock::now();
    if (!bench.Apply(bench.a)) state.SkipWithError("apply failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    roundTrips += bench.mouse->CommandsReceived() - before;
  }
  Report(state, roundTrips, seconds);
}

BENCHMARK(BM_ApplyFullChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ApplyNoChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace qm27

BENCHMARK_MAIN();
