// HID transport: one open HID interface, a reader thread that hands every
// input report to a virtual handler, and plug/unplug following.
//
// The classes form one chain, each adding one concern:
//   CHIDComm      one open device, its path and capability block, writes and
//                 reads with a time-out, report formatting
//   CStdHIDComm   search by vendor id and product id; remembers the ids of
//                 the open device to find it again
//   CHIDCommWnd   the reader thread (on a second, read-only CHIDComm), a lock
//                 around writes and reads, device-change notifications to a
//                 message target and the reaction to them
//   CHIDCommMFC   the step the command protocol derives from; a window is a
//                 MessageTarget here, so it adds nothing of its own
//
// Every operation returns a result code (0 = success, otherwise one of the
// qm27::hid::kErr* numbers) and also stores it in lastError.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "qm27/hid/hid_platform.h"
#include "qm27/msg/message.h"

namespace qm27 {

using hid::HidDeviceCaps;

// Result codes of the transport, beside those of qm27::hid.
inline constexpr int kResultSearchFailed = -1;  // search without ids, or enumeration failed

// Name of every reader thread, as ps and /proc show it.
inline constexpr const char* kReaderThreadName = "qm27-reader";

// A report buffer: report data and the count of valid bytes.
struct HidReport {
  uint8_t data[256] = {};
  uint32_t length = 0;
};

// One line of text for a result code, for traces and error messages.
std::string ResultText(int code);

class CHIDComm {
 public:
  CHIDComm() = default;
  CHIDComm(const CHIDComm&) = delete;
  CHIDComm& operator=(const CHIDComm&) = delete;
  virtual ~CHIDComm();

  // Opens the interface at path: read access when it has input reports,
  // write access when it has output reports. 1247 when already open, 8 when
  // its capabilities cannot be read.
  virtual int Open(const std::string& path);
  // 1011 when not open.
  virtual int Close();

  // Writes one output report, report id first. 1460 when it does not
  // complete within timeoutMs (nothing stays pending), 1167 when the device
  // is gone, 6 when not open. A negative time-out waits without limit.
  virtual int Write(const uint8_t* data, size_t length, size_t* bytesWritten, int timeoutMs);
  // Reads one input report; the same codes as Write, and 995 when Interrupt
  // woke it.
  virtual int Read(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs);

  // Capability block of the open interface (a fresh probe); 6 when closed.
  virtual int GetCaps(HidDeviceCaps& out);
  // Capability block of any interface path.
  virtual bool ProbeCaps(const std::string& path, HidDeviceCaps& out);

  // out = reportId, then the data; 1382 when length is above 254.
  virtual int FormatReport(const uint8_t* data, size_t length, HidReport& out, uint8_t reportId);

  // Wakes a Read blocked on another thread at once (the reader thread's
  // stop signal). Does nothing when closed.
  void Interrupt();
  // Moves the input reports waiting on the handle into its bounded queue of
  // unread reports. The reader thread does this for the owner's handle,
  // which the device also sends every report to but which nobody reads.
  void CollectUnread();

  // Safe to ask from any thread: a device-change handler on the window's
  // thread may open or close the link while another thread waits for it.
  bool IsOpen() const { return open_.load(std::memory_order_acquire); }
  int GetLastError() const { return lastError.load(); }
  const std::string& GetDevicePath() const { return devicePath; }
  const HidDeviceCaps& GetDeviceCaps() const { return deviceCaps; }

 protected:
  int SetResult(int code) {
    lastError = code;
    return code;
  }

  std::atomic<int> lastError{0};
  std::string devicePath;
  HidDeviceCaps deviceCaps{};

 private:
  std::unique_ptr<hid::HidDevice> device_;  // the device handle
  std::atomic<bool> open_{false};           // set once path and caps are filled in
};

class CStdHIDComm : public CHIDComm {
 public:
  // Opens path and remembers the ids (and the collection's usage) of the
  // opened interface, so a later search finds the same kind of interface.
  int Open(const std::string& path) override;

  // Opens the first device found by the stored ids; -1 without ids.
  virtual int OpenStored();
  virtual int FindStored(std::string& pathOut);
  // 0 found, 2 no matching device, -1 enumeration failed. index 0 is the
  // first match in enumeration order.
  virtual int FindDevice(uint16_t vendorId, uint16_t productId, uint16_t index, std::string& pathOut);

  uint16_t GetVendorId() const { return vendorId; }
  uint16_t GetProductId() const { return productId; }

 protected:
  uint16_t vendorId = 0;
  uint16_t productId = 0;

 private:
  int Search(uint16_t vendor, uint16_t product, uint16_t usagePage, uint16_t usage, uint16_t index,
             std::string& pathOut);

  // One USB device can present several HID collections with the same ids
  // (a vendor collection beside a keyboard's): a search that follows an
  // open comes back to the collection that was opened. 0 = any.
  uint16_t usagePage_ = 0;
  uint16_t usage_ = 0;
};

class CHIDCommWnd : public CStdHIDComm {
 public:
  // Where device-change notifications go when no message target is set
  // (the command-line tool). Runs on the watch thread with the device-change
  // wParam, or with 0 on a command's thread after its write or its reply's
  // read found the device gone. Never on the reader thread: whoever stops
  // the reader waits for it while holding ioLock, which the handler's
  // OnDeviceChange takes.
  using DeviceChangeHandler = std::function<void(WParam event)>;

  CHIDCommWnd();
  ~CHIDCommWnd() override;

  // Stops the reader, drops the notification registration and the target,
  // closes the device.
  int Close() override;
  // Holds ioLock; a write that finds the device gone (1167) sends
  // kWmDeviceChange (0, 0) to notifyWindow before the lock is released.
  int Write(const uint8_t* data, size_t length, size_t* bytesWritten, int timeoutMs) override;
  int Read(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs) override;

  // Open and start the reader thread; the watched variants also set
  // notifyWindow and register for device changes, even when the device is
  // not present yet (it is opened when it arrives).
  virtual int OpenWatched(const std::string& path, MessageTarget* window);
  virtual int OpenWithReader(const std::string& path);
  virtual int ReopenStored();
  // Stops the reader and closes the device; keeps notifyWindow and the
  // registration, so the device is re-opened when it comes back.
  virtual int StopAndClose();

  // Called with each complete input report, in arrival order, on the reader
  // thread or on a thread inside ReadInputUntil.
  virtual bool OnInputReport(const uint8_t* report, size_t length);
  // Re-opens the device by the stored ids when it is present again, closes
  // it when it is gone or when its reader lost it. Returns 1.
  virtual int OnDeviceChange(WParam wParam, LParam lParam);

  MessageTarget* GetNotifyWindow() const { return notifyWindow.load(); }
  // Input report byte length of the open interface; 0 (and lastError 6) when closed.
  uint16_t GetInputReportLength();
  // Starts watching for device changes; false (lastError 183) when already registered.
  bool RegisterNotification();
  void SetDeviceChangeHandler(DeviceChangeHandler handler);

  bool IsReaderRunning() const { return readerStarted_.load() && !readerFinished_.load(); }
  // A read on the open device failed (it went away), or its reading is being
  // stopped (the device watch saw it go); cleared by the next open.
  bool LostDevice() const;
  bool IsWatched() const;

 protected:
  // The reader thread's body: reads and hands over every input report while
  // the reading is its own. A read that fails other than by time-out means
  // the device went away: the link closes and kWmDeviceChange (0, 0) is
  // posted to notifyWindow, as after a failed write, so the owner's
  // device-change path finds the next plug. Without a window the owner
  // finds the link closed.
  virtual void ReaderLoop();

  // Reads input reports on the calling thread and hands each to
  // OnInputReport until done() holds or timeoutMs has passed; returns done().
  // Meanwhile the reader thread stands aside, so a reply wakes its waiter
  // with no hand-over between threads, and every other report still reaches
  // OnInputReport in order. The reading stays with the calling thread (for
  // the next reply of a transfer) until ReturnReading.
  bool ReadInputUntil(const std::function<bool()>& done, int timeoutMs);
  void ReturnReading();

 private:
  using OpenStep = std::function<int()>;
  int OpenAndStartReader(const OpenStep& open, bool watched, MessageTarget* window);
  void StopReader();
  // Which thread may read the reader handle (readSideLock_).
  bool TakeReading();
  bool EnterRead(bool readerThread);
  void LeaveRead(bool readerThread);
  // After a read failure: closes the device unless someone is stopping the
  // reader anyway; true when it closed it.
  bool CloseAfterReadFailure();
  // kWmDeviceChange (0, 0) to notifyWindow (sent or posted); without a
  // window the handler, when the caller may wait for the owner.
  void NotifyDeviceGone(bool synchronous, bool mayCallHandler = true);
  DeviceChangeHandler CurrentHandler();
  void DeliverDeviceChange(WParam event);
  void OnWatchEvent(WParam event);

  // Locks, always taken in this order, never the other way round:
  //   notifyLock_ -> ioLock -> readSideLock_
  //   notifyLock_ -> ioLock -> handlerLock_
  // notifyLock_ is held while a device-change notice is delivered, and the
  // owner's handling of it takes ioLock; so ioLock is never held while
  // notifyLock_ is taken. handlerLock_ is held only to copy the handler and
  // readSideLock_ only to change who reads: neither is held while a read
  // runs or while anything outside this class is called. A thread that
  // must wait for ioLock while it reads (CloseAfterReadFailure) only tries
  // it, and gives up once the reader is being stopped by the lock's holder.
  std::recursive_mutex notifyLock_;  // held while a notification is delivered
  std::recursive_mutex ioLock;       // writes, reads of the owner's handle, open and close
  std::mutex handlerLock_;
  mutable std::mutex readSideLock_;

  std::thread readerThread;
  std::atomic<bool> readerRunning{false};
  std::atomic<MessageTarget*> notifyWindow{nullptr};
  // The watch is started by the first registration and kept: Close only
  // drops the registration, because stopping a watch costs a kernel
  // synchronisation of tens of milliseconds and Close must be quick.
  std::unique_ptr<hid::DeviceWatch> notifyHandle;
  std::atomic<bool> notifyRegistered_{false};
  CHIDComm reader;
  DeviceChangeHandler deviceChangeHandler_;  // handlerLock_
  std::atomic<bool> readerStarted_{false};
  std::atomic<bool> readerFinished_{false};
  // Set when a read saw the device go away: the open handle is dead even if
  // a device with the same ids is present again.
  std::atomic<bool> readerLostDevice_{false};

  // Who reads the reader handle; all under readSideLock_.
  std::condition_variable readSideChanged_;
  bool readSideOpen_ = false;         // the reader handle is open and nobody is stopping it
  bool readerInRead_ = false;         // the reader thread is inside a read or handing a report over
  bool commandHoldsReading_ = false;  // a thread in ReadInputUntil reads; the reader thread waits
  bool commandInRead_ = false;        // that thread is inside a read or handing a report over
  bool lossToReport_ = false;         // the reader closed the link and posts once it has finished
};

class CHIDCommMFC : public CHIDCommWnd {};

}  // namespace qm27
