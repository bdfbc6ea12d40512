// The main window's start-up on the default skin with the virtual mouse
// plugged in: the time until the tray icon is added (the mouse is read in
// parallel meanwhile) and until the start-up is over (the mouse read, opened
// again on the window, identified, the window shown).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "window_harness.h"

namespace qm27 {
namespace {

using Clock = std::chrono::steady_clock;

// Resident set of this process in MiB (VmRSS of /proc/self/status).
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kib;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return kib / 1024;
}

void BM_StartupUntilTray(benchmark::State& state) {
  const bool mouse = state.range(0) != 0;
  double wholeMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto harness = std::make_unique<test::WindowHarness>(test::HarnessSettings{.startMouse = mouse});
    Clock::time_point tray{};
    harness->onTrayAdded = [&] { tray = Clock::now(); };
    state.ResumeTiming();
    const auto start = Clock::now();
    if (harness->Start() != StartupStatus::kRunning) state.SkipWithError("start-up failed");
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(tray - start).count());
    wholeMs += std::chrono::duration<double, std::milli>(end - start).count();
    state.PauseTiming();
    harness.reset();
    state.ResumeTiming();
  }
  state.counters["whole_ms"] = wholeMs / static_cast<double>(state.iterations());
}

// The process's resident memory with the window up (the test's virtual mouse
// and Qt included): hidden after a "/s" start, then shown on every tab.
void BM_ResidentMemory(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["before_MiB"] = ResidentMiB();
    test::WindowHarness harness;
    if (harness.Start(/*startHidden=*/true) != StartupStatus::kRunning)
      state.SkipWithError("start-up failed");
    test::Pump(std::chrono::milliseconds(200));
    state.counters["hidden_MiB"] = ResidentMiB();

    harness.Window().show();
    for (MainButton tab : {kBtnLightTab, kBtnSensitivityTab, kBtnAdvanceTab, kBtnKeyDefineTab}) {
      harness.Click(tab);
      harness.Window().grab();  // painted as on a screen
    }
    state.counters["shown_MiB"] = ResidentMiB();
  }
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupUntilTray)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("mouse")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace qm27

int main(int argc, char** argv) {
  qm27::test::App();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
