// How long the function menu takes to come up after a click on a key
// button, and to open a sub-menu of 41 entries while the pointer moves:
// both happen while the user waits.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/lang/language_strings.h"

namespace qm27 {
namespace {

// The default skin beside the programs (QM27T_RUNTIME_DIR, else the
// benchmark's own folder).
std::filesystem::path SkinFolder() {
  const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
  return runtime ? runtime : std::filesystem::current_path();
}

MacroStore FortyMacros() {
  MacroStore store{};
  for (size_t i = 0; i < kMaxMacros; ++i)
    store.macros[i].name.set(u"Macro " + std::u16string(1, char16_t(u'A' + i % 26)));
  store.macroCount.set(kMaxMacros);
  return store;
}

void BM_OpenFunctionMenu(benchmark::State& state) {
  const skin::CINIFile ini(SkinFolder() / "Setup.ini");
  const MacroStore store = FortyMacros();
  QWidget page;
  for (auto _ : state) {
    auto menu = MakeFunctionMenu(ini, store, QPoint(10, 10));
    menu->Create(&page);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(menu.get());
  }
}
BENCHMARK(BM_OpenFunctionMenu)->Unit(benchmark::kMicrosecond);

void BM_OpenMacroSubMenu(benchmark::State& state) {
  const SubMenuColours colours;
  std::vector<tagBMPMENUINFO> entries(kMaxMenuEntries);
  for (int i = 0; i < kMaxMenuEntries; ++i)
    entries[static_cast<size_t>(i)] = {"Macro", false, false, i + 1, {}};
  CBmpMenu main;
  main.AddEntry("Macros", 1);
  main.Create(nullptr);
  for (auto _ : state) {
    CSubBmpMenu sub(0, entries, colours);
    sub.SetPosition(138, 10);
    sub.Create(&main);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(&sub);
  }
}
BENCHMARK(BM_OpenMacroSubMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm27

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qm27::lang::LoadLanguageStrings(qm27::SkinFolder() / qm27::lang::kLanguageFileName);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
