// Costs of the profile files: the four slot files written (atomic replace with
// a flush each) and read at start-up, and the button-code conversion.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "qm27/profile/profile.h"

namespace {
using namespace qm27;
namespace fs = std::filesystem;

// Makes a fresh temporary folder and points QM27T_DATA_HOME at it, so the slot files land there;
// the destructor deletes the folder.
struct BenchFolder {
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "qm27-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and returns that buffer.
    path = ::mkdtemp(pattern.data());
    ::setenv("QM27T_DATA_HOME", path.c_str(), 1);
  }
  ~BenchFolder() {
    std::error_code ignored;
    // The error-code form keeps a failed cleanup from throwing out of the destructor.
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

ProfileSet Defaults() {
  ProfileSet set;
  for (int slot = 0; slot < kProfileCount; ++slot) ResetProfile(set, slot);
  return set;
}

void BM_SaveSlotFiles(benchmark::State& state) {
  BenchFolder folder;
  ProfileSet set = Defaults();
  // Each iteration writes all four slot files.
  for (auto _ : state) benchmark::DoNotOptimize(SaveSlotFiles(set).ok());
}
BENCHMARK(BM_SaveSlotFiles)->Unit(benchmark::kMillisecond);

void BM_LoadSlotFiles(benchmark::State& state) {
  BenchFolder folder;
  ProfileSet set = Defaults();
  // Saved once first, so every timed load reads four full files instead of finding none.
  SaveSlotFiles(set);
  for (auto _ : state) benchmark::DoNotOptimize(LoadSlotFiles(set).ok());
}
BENCHMARK(BM_LoadSlotFiles)->Unit(benchmark::kMicrosecond);

void BM_FillButtonCodes(benchmark::State& state) {
  ProfileRecord record = DefaultProfile(0);
  // Button 2 gets a shortcut, so a shortcut assignment is among the buttons converted.
  record.buttons[2].major = kMajorShortcut;
  record.buttons[2].shortcutKey = 0x0D;
  // Two code bytes per button.
  uint8_t codes[2 * kButtonCount];
  for (auto _ : state) {
    FillButtonCodes(record.buttons, codes);
    benchmark::DoNotOptimize(codes);
  }
}
BENCHMARK(BM_FillButtonCodes);

}  // namespace

BENCHMARK_MAIN();
