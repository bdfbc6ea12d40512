// The main window's start-up on the default skin with the virtual mouse
// plugged in: the time until the tray icon is added (the mouse is read in
// parallel meanwhile) and until the start-up is over (the mouse read, opened
// again on the window, identified, the window shown).
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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
// Context switches of every thread of this process, by thread name.
std::map<std::string, long> SwitchesByThread() {
  std::map<std::string, long> switches;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    std::ifstream status(task.path() / "status");
    std::string key;
    long count = 0;
    while (status >> key) {
      if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
        status >> count;
        switches[name] += count;
      } else {
        status.ignore(1 << 12, '\n');
      }
    }
  }
  return switches;
}

// Wake-ups per second of the idle window (hidden, mouse connected): every
// thread's context switches over the run, and the link's reader thread
// alone. The in-process virtual mouse's threads count in the total.
void BM_IdleWakeups(benchmark::State& state) {
  for (auto _ : state) {
    test::WindowHarness harness;
    if (harness.Start(/*startHidden=*/true) != StartupStatus::kRunning)
      state.SkipWithError("start-up failed");
    const auto before = SwitchesByThread();
    const auto start = Clock::now();
    QEventLoop idle;
    QTimer::singleShot(static_cast<int>(state.range(0)) * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = SwitchesByThread();
    long total = 0, reader = 0, gui = 0;
    for (const auto& [name, count] : after) {
      const long delta = count - (before.count(name) ? before.at(name) : 0);
      total += delta;
      if (name == "qm27-reader") reader += delta;
      if (name == "qm27_mainwindow") gui += delta;
    }
    state.counters["all_per_s"] = static_cast<double>(total) / seconds;
    state.counters["reader_per_s"] = static_cast<double>(reader) / seconds;
    state.counters["gui_per_s"] = static_cast<double>(gui) / seconds;
  }
}
BENCHMARK(BM_IdleWakeups)->Arg(10)->ArgName("seconds")->Iterations(1)->Unit(benchmark::kMillisecond);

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
