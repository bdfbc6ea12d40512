// What naming keys costs: compiling a layout (done once per run) and
// naming every code on it (each caption and macro row names its keys).
#include <benchmark/benchmark.h>

#include "qm27/keycapture/key_names.h"

namespace {

using qm27::keycapture::KeyboardLayout;

void BM_CompileLayout(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(KeyboardLayout::FromNames({.layout = "de"}));
}
BENCHMARK(BM_CompileLayout)->Unit(benchmark::kMillisecond);

void BM_NameAllCodes(benchmark::State& state) {
  auto layout = KeyboardLayout::FromNames({.layout = "de"});
  if (!layout) {
    state.SkipWithError("the German layout does not compile");
    return;
  }
  for (auto _ : state)
    for (int code = 0; code < 256; ++code) benchmark::DoNotOptimize(qm27::KeyCodeToName(code, layout.get()));
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_NameAllCodes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
