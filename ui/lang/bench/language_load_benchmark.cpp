// Loading a 200 KB language file: time per load and the peak of heap memory
// in use during a load (counted by replacing the global allocator).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "qm27/bytes/text_codec.h"
#include "qm27/fs/testsupport.h"
#include "qm27/lang/language_strings.h"

namespace {

// Bytes currently held through the replaced operator new, measured by malloc_usable_size so that a
// delete subtracts exactly what its allocation added.
std::atomic<long long> g_inUse{0};
// Highest g_inUse seen since the benchmark last reset it.
std::atomic<long long> g_peak{0};

void Count(long long delta) {
  long long now = g_inUse.fetch_add(delta) + delta;
  long long peak = g_peak.load();
  // On failure compare_exchange_weak reloads peak, and the loop ends once peak is at least now.
  // E.g. peak 100, now 150 stores 150; if another thread already stored 160, the loop stops.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
}

}  // namespace

void* operator new(std::size_t size) {
  // A zero-byte request is rounded up to 1 so that a successful call always returns a non-null
  // pointer.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  Count(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
void operator delete(void* p) noexcept {
  if (p) Count(-static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
// Sized deletes go through the unsized one, so both paths are counted.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

namespace fs = std::filesystem;

// A real language file padded with further sections of the same shape (as a
// file holding several products' texts would be) to about 200 KB.
std::string MakeLanguageFile(size_t targetBytes) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language>\n";
  size_t n = 0;
  // Whole Extra sections are appended until the size reaches the target, so the result can exceed
  // it by up to one section.
  while (xml.size() < targetBytes) {
    xml += "  <Extra" + std::to_string(n++) + ">\n";
    for (const auto& key : qm27::lang::LanguageKeys()) {
      std::string name = qm27::Utf8FromUtf16(key.key);
      xml += "    <" + name + ">鼠标 function &amp; text " + std::to_string(n) + "</" + name + ">\n";
    }
    // n was already incremented when the section was opened, so n - 1 repeats the opening tag's
    // number.
    xml += "  </Extra" + std::to_string(n - 1) + ">\n";
  }
  // The real BMPMENU and TaskBar sections follow the Extra sections, which carry different names.
  xml += "  <BMPMENU>\n";
  for (const auto& key : qm27::lang::LanguageKeys()) {
    std::string name = qm27::Utf8FromUtf16(key.key);
    if (key.section == qm27::lang::kSectionBmpMenu)
      xml += "    <" + name + ">Text of " + name + "</" + name + ">\n";
  }
  xml += "  </BMPMENU>\n  <TaskBar><Exit>Exit</Exit></TaskBar>\n</Language>\n";
  return xml;
}

std::string ToUtf16Le(const std::string& utf8) {
  std::u16string text = qm27::Utf16FromUtf8(utf8);
  // Byte-order mark for UTF-16 little-endian; each code unit then goes low byte first.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}

std::string ToGb2312(std::string utf8) {
  // The declaration is rewritten to match the new bytes; it relies on the "UTF-8" text that
  // MakeLanguageFile writes.
  utf8.replace(utf8.find("UTF-8"), 5, "gb2312");
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  // Allocated at twice the input size; the unused tail is cut off using the remaining outLeft.
  std::string out(utf8.size() * 2, '\0');
  char* in = utf8.data();
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The files live in a temporary folder removed at exit.
fs::path WriteTemp(const std::string& name, const std::string& bytes) {
  // Static, so the folder is created on the first call and shared by all three benchmarks.
  static const qm27::testing::TempFolder dir;
  std::ofstream(dir.path() / name, std::ios::binary) << bytes;
  return dir.path() / name;
}

void BM_LoadLanguageStrings(benchmark::State& state, const std::string& bytes, const char* name) {
  fs::path path = WriteTemp(name, bytes);
  long long peakDelta = 0;
  for (auto _ : state) {
    long long before = g_inUse.load();
    // Resets the peak to the current usage, so peak minus before counts only this load.
    g_peak.store(before);
    bool ok = qm27::lang::LoadLanguageStrings(path);
    peakDelta = std::max(peakDelta, g_peak.load() - before);
    if (!ok) state.SkipWithError("load failed");
  }
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
  state.counters["peak_heap_KB"] = static_cast<double>(peakDelta) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  fs::remove(path);
}

// kUtf8 is declared before the registrations in this file, so it is already built when the gb2312
// capture converts it.
const std::string kUtf8 = MakeLanguageFile(200 * 1024);
// Mostly ASCII text doubles in UTF-16: half the content makes 200 KB.
const std::string kUtf16 = ToUtf16Le(MakeLanguageFile(100 * 1024));

BENCHMARK_CAPTURE(BM_LoadLanguageStrings, utf8, kUtf8, "utf8.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadLanguageStrings, utf16le, kUtf16, "utf16.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadLanguageStrings, gb2312, ToGb2312(kUtf8), "gb2312.xml")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
