#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "qm27/comm/hid_comm.h"

namespace qm27 {

using namespace qm27::hid;

namespace {

using Clock = std::chrono::steady_clock;

// The reader sleeps until a report arrives, the device goes away or
// Interrupt wakes it: an idle link costs no wake-ups.
constexpr int kReaderWaitMs = -1;
// Interrupt is re-sent at this interval in case it landed just before the
// reader entered its read.
constexpr auto kStopRetry = std::chrono::milliseconds(5);
// How often a thread that lost the device tries for ioLock.
constexpr auto kLockRetry = std::chrono::milliseconds(1);

// Anything but a report, a time-out or an interruption means the handle is
// dead: the device went away, or failed for good.
bool IsReadFailure(int result) {
  return result != kOk && result != kErrTimeout && result != kErrOperationAborted;
}

// Whole milliseconds left until deadline, rounded up so a wait never ends
// before it; 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

CHIDCommWnd::CHIDCommWnd() = default;

CHIDCommWnd::~CHIDCommWnd() {
  if (readerThread.joinable() || notifyRegistered_) CHIDCommWnd::Close();
  notifyHandle.reset();  // before the members its callback uses
}

int CHIDCommWnd::Close() {
  {
    std::lock_guard guard(ioLock);
    StopReader();
  }
  // The watch's callback may take ioLock, so it is unregistered outside the
  // lock; once notifyLock_ is ours no notification is being delivered.
  {
    std::lock_guard notifyGuard(notifyLock_);
    notifyRegistered_ = false;
  }
  notifyWindow = nullptr;
  std::lock_guard guard(ioLock);
  if (reader.IsOpen()) reader.Close();
  readerLostDevice_ = false;
  return CHIDComm::Close();
}

int CHIDCommWnd::Write(const uint8_t* data, size_t length, size_t* bytesWritten, int timeoutMs) {
  std::lock_guard guard(ioLock);
  int result = CHIDComm::Write(data, length, bytesWritten, timeoutMs);
  // The owner runs its device-change path at once, still under the lock.
  if (result == kErrDeviceNotConnected) NotifyDeviceGone(true);
  return SetResult(result);
}

int CHIDCommWnd::Read(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs) {
  std::lock_guard guard(ioLock);
  return CHIDComm::Read(buffer, length, bytesRead, timeoutMs);
}

int CHIDCommWnd::OpenWatched(const std::string& path, MessageTarget* window) {
  return OpenAndStartReader([&] { return Open(path); }, true, window);
}

int CHIDCommWnd::OpenWithReader(const std::string& path) {
  return OpenAndStartReader([&] { return Open(path); }, false, nullptr);
}

int CHIDCommWnd::ReopenStored() {
  return OpenAndStartReader([&] { return OpenStored(); }, false, nullptr);
}

int CHIDCommWnd::OpenAndStartReader(const OpenStep& open, bool watched, MessageTarget* window) {
  std::unique_lock guard(ioLock);
  bool wasOpen = IsOpen();
  if (!wasOpen) {
    // A reader that lost the device may have closed the link without
    // anyone having collected it yet.
    StopReader();
    if (reader.IsOpen()) reader.Close();
  }
  int result = open();
  if (result < 0) return result;
  if (wasOpen) return result;  // already open: 1247, nothing changes

  if (result == kOk && GetInputReportLength() != 0) {
    if (int readerResult = reader.Open(devicePath); readerResult != kOk) {
      // Without its reader the link would look open but never hear a reply.
      CHIDComm::Close();
      return SetResult(readerResult);
    }
    MessageTarget* previousWindow = notifyWindow.load();
    if (watched) notifyWindow = window;  // before the reader can post anything
    readerRunning = true;
    readerFinished_ = false;
    readerStarted_ = true;
    readerLostDevice_ = false;
    {
      std::lock_guard side(readSideLock_);
      readSideOpen_ = true;
      readerInRead_ = commandInRead_ = commandHoldsReading_ = lossToReport_ = false;
    }
    try {
      readerThread = std::thread([this] {
        pthread_setname_np(pthread_self(), kReaderThreadName);
        ReaderLoop();
        bool notify;
        {
          std::lock_guard side(readSideLock_);
          readerFinished_ = true;
          notify = std::exchange(lossToReport_, false);
        }
        readSideChanged_.notify_all();
        if (notify) NotifyDeviceGone(false, false);
      });
    } catch (const std::system_error& error) {
      {
        std::lock_guard side(readSideLock_);
        readSideOpen_ = false;
      }
      readerRunning = false;
      readerStarted_ = false;
      notifyWindow = previousWindow;
      reader.Close();
      CHIDComm::Close();
      return SetResult(error.code().value());
    }
  }
  guard.unlock();

  if (watched) {
    notifyWindow = window;
    RegisterNotification();
  }
  return SetResult(result);
}

// Called with ioLock held. Wakes whoever reads the reader handle and lets
// nobody start another read, so the handle can be closed afterwards.
void CHIDCommWnd::StopReader() {
  {
    std::unique_lock side(readSideLock_);
    readSideOpen_ = false;
    readerRunning = false;
    readSideChanged_.notify_all();
    const bool threadRuns = readerThread.joinable();
    while (readerInRead_ || commandInRead_ || (threadRuns && !readerFinished_)) {
      reader.Interrupt();
      readSideChanged_.wait_for(side, kStopRetry);
    }
  }
  if (readerThread.joinable()) readerThread.join();
  readerStarted_ = false;
}

int CHIDCommWnd::StopAndClose() {
  std::lock_guard guard(ioLock);
  StopReader();
  if (reader.IsOpen()) reader.Close();
  readerLostDevice_ = false;
  return CHIDComm::Close();
}

void CHIDCommWnd::ReaderLoop() {
  const size_t length = reader.GetDeviceCaps().caps.inputReportByteLength;
  std::vector<uint8_t> buffer(length);
  while (EnterRead(true)) {
    std::fill(buffer.begin(), buffer.end(), 0);
    size_t received = 0;
    const int result = reader.Read(buffer.data(), length, &received, kReaderWaitMs);
    if (result == kOk) {
      CollectUnread();  // the owner's handle got the same report
      if (received == length) OnInputReport(buffer.data(), received);
    }
    LeaveRead(true);
    if (IsReadFailure(result)) {
      // Reading again would only spin on the dead handle.
      if (CloseAfterReadFailure()) {
        std::lock_guard side(readSideLock_);
        lossToReport_ = true;
      }
      break;
    }
  }
}

// --------------------------------------------------- who reads the reports

bool CHIDCommWnd::EnterRead(bool readerThread) {
  std::unique_lock side(readSideLock_);
  if (readerThread) {
    // A command that reads its own replies has the reading: stand aside.
    readSideChanged_.wait(side, [this] { return !readSideOpen_ || !readerRunning || !commandHoldsReading_; });
    if (!readSideOpen_ || !readerRunning) return false;
    readerInRead_ = true;
  } else {
    if (!readSideOpen_) return false;
    commandInRead_ = true;
  }
  return true;
}

void CHIDCommWnd::LeaveRead(bool readerThread) {
  {
    std::lock_guard side(readSideLock_);
    (readerThread ? readerInRead_ : commandInRead_) = false;
  }
  readSideChanged_.notify_all();
}

bool CHIDCommWnd::TakeReading() {
  std::unique_lock side(readSideLock_);
  if (!readSideOpen_) return false;
  if (!commandHoldsReading_) {
    commandHoldsReading_ = true;
    // The reader sleeps in its read until a report comes: wake it. A report
    // it is handing over right now is handed over before we read.
    if (readerInRead_) reader.Interrupt();
  }
  readSideChanged_.wait(side, [this] { return !readerInRead_ || !readSideOpen_; });
  return readSideOpen_;
}

void CHIDCommWnd::ReturnReading() {
  {
    std::lock_guard side(readSideLock_);
    if (!commandHoldsReading_) return;
    commandHoldsReading_ = false;
  }
  readSideChanged_.notify_all();
}

bool CHIDCommWnd::ReadInputUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  if (done()) return true;  // the reader thread handed it over already
  if (!TakeReading()) return done();
  const size_t length = reader.GetDeviceCaps().caps.inputReportByteLength;
  std::vector<uint8_t> buffer(length);
  for (bool first = true;; first = false) {
    if (done()) return true;
    const int left = MillisecondsLeft(deadline);
    if (left == 0 && !first) return false;
    if (!EnterRead(false)) return done();
    std::fill(buffer.begin(), buffer.end(), 0);
    size_t received = 0;
    // The owner's handle is drained by the next write: no CollectUnread
    // here, where the reader thread may be closing that handle.
    const int result = reader.Read(buffer.data(), length, &received, left);
    if (result == kOk && received == length) OnInputReport(buffer.data(), received);
    LeaveRead(false);
    if (IsReadFailure(result)) {
      if (CloseAfterReadFailure()) NotifyDeviceGone(false);
      return done();
    }
  }
}

bool CHIDCommWnd::LostDevice() const {
  if (readerLostDevice_.load()) return true;
  std::lock_guard side(readSideLock_);
  return readerStarted_.load() && !readSideOpen_;
}

bool CHIDCommWnd::CloseAfterReadFailure() {
  readerLostDevice_ = true;
  std::unique_lock io(ioLock, std::try_to_lock);
  while (!io.owns_lock()) {
    {
      // Whoever holds ioLock may be stopping the reader and wait for us.
      std::lock_guard side(readSideLock_);
      if (!readSideOpen_) return false;
    }
    std::this_thread::sleep_for(kLockRetry);
    io.try_lock();
  }
  {
    std::lock_guard side(readSideLock_);
    if (!readSideOpen_ || !IsOpen()) return false;
  }
  CHIDComm::Close();  // commands now fail at once instead of timing out
  return true;
}

void CHIDCommWnd::NotifyDeviceGone(bool synchronous, bool mayCallHandler) {
  if (MessageTarget* window = notifyWindow.load()) {
    if (synchronous)
      window->SendMessage(kWmDeviceChange, 0, 0);
    else
      window->PostMessage(kWmDeviceChange, 0, 0);
    return;
  }
  if (!mayCallHandler) return;
  if (DeviceChangeHandler handler = CurrentHandler()) handler(0);
}

CHIDCommWnd::DeviceChangeHandler CHIDCommWnd::CurrentHandler() {
  std::lock_guard handlerGuard(handlerLock_);
  return deviceChangeHandler_;
}

bool CHIDCommWnd::OnInputReport(const uint8_t*, size_t) { return true; }

int CHIDCommWnd::OnDeviceChange(WParam, LParam) {
  std::lock_guard guard(ioLock);
  // A handle whose reader saw the device go is dead even when a device with
  // the same ids is back (unplugged and plugged before we got here); the
  // reader may have closed the link already.
  if (readerLostDevice_) StopAndClose();
  std::string path;
  bool found = FindStored(path) == kOk;
  if (found && !IsOpen() && IsWatched()) {
    ReopenStored();
  } else if (!found && IsOpen()) {
    StopAndClose();
  }
  return 1;
}

uint16_t CHIDCommWnd::GetInputReportLength() {
  if (!IsOpen()) {
    SetResult(kErrInvalidHandle);
    return 0;
  }
  return deviceCaps.caps.inputReportByteLength;
}

bool CHIDCommWnd::RegisterNotification() {
  std::lock_guard notifyGuard(notifyLock_);
  if (notifyRegistered_) {
    SetResult(kErrAlreadyExists);
    return false;
  }
  if (!notifyWindow.load() && !CurrentHandler()) {
    SetResult(kErrInvalidHandle);
    return false;
  }
  if (!notifyHandle) notifyHandle = DeviceWatch::Start([this](uintptr_t event) { OnWatchEvent(event); });
  if (!notifyHandle) {
    SetResult(kErrOpenFailed);
    return false;
  }
  notifyRegistered_ = true;
  return true;
}

void CHIDCommWnd::OnWatchEvent(WParam event) {
  std::lock_guard notifyGuard(notifyLock_);
  if (notifyRegistered_) DeliverDeviceChange(event);
}

void CHIDCommWnd::SetDeviceChangeHandler(DeviceChangeHandler handler) {
  std::lock_guard handlerGuard(handlerLock_);
  deviceChangeHandler_ = std::move(handler);
}

bool CHIDCommWnd::IsWatched() const { return notifyWindow.load() != nullptr || notifyRegistered_.load(); }

void CHIDCommWnd::DeliverDeviceChange(WParam event) {
  if (MessageTarget* window = notifyWindow.load()) {
    window->PostMessage(kWmDeviceChange, event, 0);
    return;
  }
  if (DeviceChangeHandler handler = CurrentHandler()) handler(event);
}

}  // namespace qm27
