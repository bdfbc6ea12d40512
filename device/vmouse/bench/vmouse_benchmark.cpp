// Costs of the HID platform layer against the virtual mouse: one report
// round trip (write a command, read its reply), waking a blocked read, and
// opening an interface.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "qm27/hid/hid_platform.h"
#include "qm27/vmouse/virtual_mouse.h"

#include "qm27/fs/testsupport.h"

namespace {

using namespace qm27;

// Each benchmark gets its own mouse in a fresh temporary folder; dir is set from folder before the
// constructor body runs, because members are initialised in declaration order.
struct Fixture {
  Fixture() {
    vmouse::Options options;
    options.folder = dir;
    mouse = std::make_unique<vmouse::VirtualMouse>(options);
    mouse->Start();
  }
  // The mouse goes before the temporary folder that holds its socket.
  ~Fixture() { mouse.reset(); }
  qm27::testing::TempFolder folder;
  std::string dir = folder.path().string();
  std::unique_ptr<vmouse::VirtualMouse> mouse;
};

void BM_ReportRoundTrip(benchmark::State& state) {
  Fixture f;
  std::unique_ptr<hid::HidDevice> device;
  hid::HidDevice::Open(f.mouse->SocketPath(), hid::kAccessRead | hid::kAccessWrite, device);
  // Report id 0xB3 and code 0x23, which is the mouse's version command; the other six bytes are
  // zero.
  const uint8_t command[8] = {0xB3, 0x23};
  uint8_t reply[8];
  for (auto _ : state) {
    size_t n;
    // Each iteration times one write of the command and one read of its 8-byte reply, both with a
    // 1000 timeout; if either fails, the run is marked as errored.
    if (device->Write(command, sizeof command, n, 1000) != hid::kOk ||
        device->Read(reply, sizeof reply, n, 1000) != hid::kOk)
      state.SkipWithError("no reply");
  }
}
BENCHMARK(BM_ReportRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_InterruptBlockedRead(benchmark::State& state) {
  Fixture f;
  std::unique_ptr<hid::HidDevice> device;
  hid::HidDevice::Open(f.mouse->SocketPath(), hid::kAccessRead, device);
  for (auto _ : state) {
    // Each iteration starts a reader that calls Read with no timeout (-1), then calls Interrupt
    // and joins, so the time covers the thread's start, the wake and the join.
    std::thread reader([&] {
      uint8_t buffer[8];
      size_t n;
      device->Read(buffer, sizeof buffer, n, -1);
    });
    device->Interrupt();
    reader.join();
  }
}
BENCHMARK(BM_InterruptBlockedRead)->Unit(benchmark::kMicrosecond);

void BM_OpenInterface(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    // The device is opened and destroyed in every iteration, so the time includes closing it.
    std::unique_ptr<hid::HidDevice> device;
    if (hid::HidDevice::Open(f.mouse->SocketPath(), hid::kAccessRead | hid::kAccessWrite, device) != hid::kOk)
      state.SkipWithError("open failed");
  }
}
BENCHMARK(BM_OpenInterface)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
