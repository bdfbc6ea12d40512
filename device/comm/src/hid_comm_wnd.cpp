#include <pthread.h>

#include <chrono>
#include <system_error>
#include <vector>

#include "qm27/comm/hid_comm.h"

namespace qm27 {

using namespace qm27::hid;

namespace {
// The reader sleeps until a report arrives, the device goes away or
// Interrupt wakes it: an idle link costs no wake-ups.
constexpr int kReaderWaitMs = -1;
// Interrupt is re-sent at this interval in case it landed just before the
// reader entered its read.
constexpr auto kStopRetry = std::chrono::milliseconds(5);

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
  if (result == kErrDeviceNotConnected) {
    // The owner runs its device-change path at once, still under the lock.
    if (MessageTarget* window = notifyWindow.load()) {
      window->SendMessage(kWmDeviceChange, 0, 0);
    } else {
      DeviceChangeHandler handler;
      {
        std::lock_guard handlerGuard(handlerLock_);
        handler = deviceChangeHandler_;
      }
      if (handler) handler(0);
    }
  }
  return SetResult(result);
}

int CHIDCommWnd::Read(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs) {
  std::lock_guard guard(ioLock);
  return CHIDComm::Read(buffer, length, bytesRead, timeoutMs);
}

int CHIDCommWnd::OpenWatched(const std::string& path, MessageTarget* window) {
  return OpenAndStartReader([&] { return Open(path); }, true, window);
}

int CHIDCommWnd::OpenWatchedByIds(uint16_t vendor, uint16_t product, MessageTarget* window, uint16_t index) {
  return OpenAndStartReader([&] { return OpenByIds(vendor, product, index); }, true, window);
}

int CHIDCommWnd::OpenWithReader(const std::string& path) {
  return OpenAndStartReader([&] { return Open(path); }, false, nullptr);
}

int CHIDCommWnd::OpenWithReaderByIds(uint16_t vendor, uint16_t product, uint16_t index) {
  return OpenAndStartReader([&] { return OpenByIds(vendor, product, index); }, false, nullptr);
}

int CHIDCommWnd::ReopenStored() {
  return OpenAndStartReader([&] { return OpenStored(); }, false, nullptr);
}

int CHIDCommWnd::OpenAndStartReader(const OpenStep& open, bool watched, MessageTarget* window) {
  std::unique_lock guard(ioLock);
  bool wasOpen = IsOpen();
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
    try {
      readerThread = std::thread([this] {
        pthread_setname_np(pthread_self(), kReaderThreadName);
        ReaderLoop();
        std::lock_guard doneGuard(readerDoneLock_);
        readerFinished_ = true;
        readerDone_.notify_all();
      });
    } catch (const std::system_error& error) {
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

void CHIDCommWnd::StopReader() {
  if (!readerThread.joinable()) return;
  readerRunning = false;
  {
    std::unique_lock doneGuard(readerDoneLock_);
    while (!readerFinished_) {
      reader.Interrupt();
      readerDone_.wait_for(doneGuard, kStopRetry);
    }
  }
  readerThread.join();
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
  while (readerRunning) {
    std::fill(buffer.begin(), buffer.end(), 0);
    size_t received = 0;
    int result = reader.Read(buffer.data(), length, &received, kReaderWaitMs);
    if (result == kErrOperationAborted || result == kErrTimeout) continue;
    if (result != kOk) {
      // The device is gone (or the handle failed for good): reading again
      // would only spin. The device-change path closes or re-opens the link.
      readerLostDevice_ = true;
      break;
    }
    CollectUnread();  // the owner's handle got the same report
    if (received == length) OnInputReport(buffer.data(), received);
  }
}

bool CHIDCommWnd::OnInputReport(const uint8_t*, size_t) { return true; }

int CHIDCommWnd::OnDeviceChange(WParam, LParam) {
  std::lock_guard guard(ioLock);
  // A handle whose reader saw the device go is dead even when a device with
  // the same ids is back (unplugged and plugged before we got here).
  if (IsOpen() && readerLostDevice_) StopAndClose();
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
  bool hasHandler;
  {
    std::lock_guard handlerGuard(handlerLock_);
    hasHandler = static_cast<bool>(deviceChangeHandler_);
  }
  if (!notifyWindow.load() && !hasHandler) {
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
  DeviceChangeHandler handler;
  {
    std::lock_guard handlerGuard(handlerLock_);
    handler = deviceChangeHandler_;
  }
  if (handler) handler(event);
}

}  // namespace qm27
