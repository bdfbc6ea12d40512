// Costs of the command link against the virtual mouse: a command's round
// trip at a set reply latency (and the bare report round trip beneath it, so
// the link's own overhead is the difference), closing the link, and the
// wake-ups of an idle open link.
//
//   build/bin/qm27_device_comm_benchmark
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "qm27/comm/qm27_usb_comm.h"
#include "qm27/testsupport/mouse_link.h"

namespace {

using namespace qm27;
using testsupport::MouseLink;
using Clock = std::chrono::steady_clock;

const uint8_t kGetDpi[8] = {0xB3, 0x21};

void BM_ReportRoundTrip(benchmark::State& state) {
  testsupport::TempDeviceDir dir;
  auto mouse = testsupport::StartVirtualMouse(dir);
  mouse->SetReplyLatency(std::chrono::milliseconds(state.range(0)));
  std::unique_ptr<hid::HidDevice> device;
  hid::HidDevice::Open(mouse->SocketPath(), hid::kAccessRead | hid::kAccessWrite, device);
  uint8_t reply[8];
  for (auto _ : state) {
    size_t n = 0;
    device->Write(kGetDpi, sizeof kGetDpi, n, 1000);
    device->Read(reply, sizeof reply, n, 1000);
  }
}
BENCHMARK(BM_ReportRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CommandRoundTrip(benchmark::State& state) {
  MouseLink m;
  const auto latency = std::chrono::milliseconds(state.range(0));
  m.Mouse().SetReplyLatency(latency);
  int failures = 0;
  const auto start = Clock::now();
  for (auto _ : state) failures += m.Link().GetDpi() == 1 ? 0 : 1;
  const double perCommandUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                              static_cast<double>(state.iterations());
  state.counters["beyond_latency_us"] =
      perCommandUs - std::chrono::duration<double, std::micro>(latency).count();
  state.counters["failures"] = failures;
}
BENCHMARK(BM_CommandRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WholePageWrite(benchmark::State& state) {
  MouseLink m;
  m.Link().SetMcuMode(true);
  std::vector<uint8_t> page(kFlashPageSize, 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(m.Link().FlashWrite(4, 0, kFlashPageSize, page.data()));
  m.Link().SetMcuMode(false);
}
BENCHMARK(BM_WholePageWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

// Close of an open, watched link whose reader sleeps in its read.
void BM_CloseLink(benchmark::State& state) {
  MouseLink m;
  std::string path = m.Link().GetDevicePath();
  testsupport::RecordingTarget target;
  double worstMs = 0;
  for (auto _ : state) {
    m.Link().Close();
    m.Link().OpenWatched(path, &target);
    testsupport::WaitUntil([&] { return m.Link().IsReaderRunning(); });
    const auto start = Clock::now();
    m.Link().Close();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    worstMs = std::max(worstMs, elapsed * 1000);
  }
  state.counters["worst_ms"] = worstMs;
  target.Stop();
}
BENCHMARK(BM_CloseLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The same without the device watch: stopping the reader and closing.
void BM_StopAndClose(benchmark::State& state) {
  MouseLink m;
  std::string path = m.Link().GetDevicePath();
  m.Link().Close();
  for (auto _ : state) {
    m.Link().OpenWithReader(path);
    testsupport::WaitUntil([&] { return m.Link().IsReaderRunning(); });
    const auto start = Clock::now();
    m.Link().StopAndClose();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_StopAndClose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Context switches (voluntary + involuntary) of each thread of this process.
struct ThreadCounts {
  std::map<std::string, std::pair<std::string, long>> byTid;  // tid -> (name, switches)
};

ThreadCounts ReadThreadCounts() {
  ThreadCounts counts;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string line, name;
    long switches = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.find("ctxt_switches:") != std::string::npos)
        switches += std::stol(line.substr(line.find(':') + 1));
    }
    counts.byTid[task.path().filename()] = {name, switches};
  }
  return counts;
}

// Wake-ups per second of an idle open link: of its reader thread, and of
// every other thread of the process (the device watch, the test target's
// dispatcher and the in-process virtual mouse) except the measuring one.
void BM_IdleLinkWakeups(benchmark::State& state) {
  MouseLink m;
  const std::string self = std::to_string(syscall(SYS_gettid));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let start-up settle
  long reader = 0, others = 0;
  for (auto _ : state) {
    const ThreadCounts before = ReadThreadCounts();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const ThreadCounts after = ReadThreadCounts();
    for (const auto& [tid, entry] : after.byTid) {
      auto old = before.byTid.find(tid);
      if (tid == self || old == before.byTid.end()) continue;
      const long delta = entry.second - old->second.second;
      (entry.first == kReaderThreadName ? reader : others) += delta;
    }
  }
  state.counters["reader_wakeups_per_s"] = static_cast<double>(reader) / state.iterations();
  state.counters["other_wakeups_per_s"] = static_cast<double>(others) / state.iterations();
}
BENCHMARK(BM_IdleLinkWakeups)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
