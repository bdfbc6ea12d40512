// Writes to a device node whose kernel holds them (as usbhid does while the
// device takes no reports): the caller's time-out holds, a held report is
// never overtaken, and the link is usable again once the node takes reports.
// A pipe with a full buffer stands in for the node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <vector>

#include "../src/hid_internal.h"

namespace qm27::hid::detail {
namespace {

using Clock = std::chrono::steady_clock;
using Report = std::array<uint8_t, 8>;

class HeldNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // A held write may finish after the test closed the pipe's reading end.
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(pipe2(ends_, O_CLOEXEC), 0);
    // Fill the pipe, then let writes block as a node's do.
    fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    std::vector<uint8_t> chunk(4096, 0xEE);
    for (ssize_t n; (n = write(ends_[1], chunk.data(), chunk.size())) > 0;) filled_ += static_cast<size_t>(n);
    for (ssize_t n; (n = write(ends_[1], chunk.data(), 1)) > 0;) filled_ += static_cast<size_t>(n);
    fcntl(ends_[1], F_SETFL, 0);
    device_ = MakeFdDevice("held-node", ends_[1], false, kAccessWrite, ReadFilter{});
  }
  void TearDown() override {
    device_.reset();
    DrainFiller();
    close(ends_[0]);
  }

  // Lets the node take reports again.
  void DrainFiller() {
    std::vector<uint8_t> buffer(4096);
    while (filled_ > 0) {
      ssize_t n = read(ends_[0], buffer.data(), std::min(buffer.size(), filled_));
      if (n <= 0) break;
      filled_ -= static_cast<size_t>(n);
    }
  }

  std::vector<uint8_t> ReadSent(size_t count) {
    std::vector<uint8_t> sent(count);
    size_t got = 0;
    while (got < count) {
      ssize_t n = read(ends_[0], sent.data() + got, count - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    sent.resize(got);
    return sent;
  }

  int Write(const Report& report, int timeoutMs, double* tookMs = nullptr) {
    size_t written = 0;
    const auto start = Clock::now();
    const int result = device_->Write(report.data(), report.size(), written, timeoutMs);
    if (tookMs) *tookMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (result == kOk) {
      EXPECT_EQ(written, report.size());
    }
    return result;
  }

  int ends_[2] = {-1, -1};
  size_t filled_ = 0;
  std::unique_ptr<HidDevice> device_;
};

const Report kFirst = {0xB3, 0x23, 1, 0, 0, 0, 0, 0};
const Report kSecond = {0xB3, 0x20, 2, 0, 0, 0, 0, 0};

TEST_F(HeldNode, HeldWriteTimesOutWithinItsTimeOut) {
  double took = 0;
  EXPECT_EQ(Write(kFirst, 150, &took), kErrTimeout);
  EXPECT_GE(took, 140);
  EXPECT_LT(took, 2000);  // the node would hold it for ever
}

TEST_F(HeldNode, NextWriteTimesOutWithoutSendingWhileTheFirstIsHeld) {
  EXPECT_EQ(Write(kFirst, 100), kErrTimeout);
  double took = 0;
  EXPECT_EQ(Write(kSecond, 100, &took), kErrTimeout);
  EXPECT_LT(took, 2000);
  DrainFiller();
  // Only the held report went out; the refused one was never sent.
  EXPECT_EQ(ReadSent(8), std::vector<uint8_t>(kFirst.begin(), kFirst.end()));
  EXPECT_EQ(Write(kSecond, 1000), kOk);
  EXPECT_EQ(ReadSent(8), std::vector<uint8_t>(kSecond.begin(), kSecond.end()));
}

TEST_F(HeldNode, WriteAfterTheNodeTakesReportsAgainFollowsTheHeldOne) {
  EXPECT_EQ(Write(kFirst, 100), kErrTimeout);
  DrainFiller();
  EXPECT_EQ(Write(kSecond, 1000), kOk);
  std::vector<uint8_t> expected(kFirst.begin(), kFirst.end());
  expected.insert(expected.end(), kSecond.begin(), kSecond.end());
  EXPECT_EQ(ReadSent(16), expected);
}

TEST_F(HeldNode, ClosingWhileAWriteIsHeldLeavesTheWriteItsOwnHandle) {
  EXPECT_EQ(Write(kFirst, 100), kErrTimeout);
  device_.reset();  // closes the node's handle while the kernel still holds the report
  DrainFiller();
  EXPECT_EQ(ReadSent(8), std::vector<uint8_t>(kFirst.begin(), kFirst.end()));
}

TEST(NodeWrite, WriteToAFreeNodeCompletes) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  auto device = MakeFdDevice("free-node", ends[1], false, kAccessWrite, ReadFilter{});
  size_t written = 0;
  EXPECT_EQ(device->Write(kFirst.data(), kFirst.size(), written, 1000), kOk);
  EXPECT_EQ(written, kFirst.size());
  uint8_t sent[8];
  EXPECT_EQ(read(ends[0], sent, sizeof sent), 8);
  EXPECT_EQ(std::vector<uint8_t>(sent, sent + 8), std::vector<uint8_t>(kFirst.begin(), kFirst.end()));
  device.reset();
  close(ends[0]);
}

}  // namespace
}  // namespace qm27::hid::detail
