// A message target for tests: records every posted and sent message and
// delivers posted ones in order on its own dispatch thread, as a window's
// thread would. An optional handler runs for each delivered message (posted
// ones on the dispatch thread, sent ones on the caller's thread), so a test
// can let the target drive a link's OnDeviceChange without the test's help.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "qm27/msg/message.h"

namespace qm27::testsupport {

struct RecordedMessage {
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  bool sent = false;       // SendMessage rather than PostMessage
  std::thread::id thread;  // where the handler ran
};

class RecordingTarget : public MessageTarget {
 public:
  using Handler = std::function<MessageResult(uint32_t message, WParam wParam, LParam lParam)>;

  RecordingTarget();
  ~RecordingTarget() override;

  // Set before messages arrive; runs for every delivered message.
  void SetHandler(Handler handler);

  bool PostMessage(uint32_t message, WParam wParam, LParam lParam) override;
  MessageResult SendMessage(uint32_t message, WParam wParam, LParam lParam) override;

  // Stops dispatching (pending posted messages are dropped) and joins the
  // dispatch thread. Call it before destroying what the handler touches.
  void Stop();

  // Messages delivered so far (posted ones after their handler ran).
  std::vector<RecordedMessage> Messages() const;
  std::vector<RecordedMessage> MessagesOf(uint32_t message) const;
  size_t CountOf(uint32_t message) const;
  void Clear();

  // Waits until at least count messages with this number were delivered.
  bool WaitForCount(uint32_t message, size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Waits until the posted queue is empty and its last handler finished.
  bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  std::thread::id DispatchThread() const { return dispatcher_.get_id(); }

 private:
  void Dispatch();
  void Record(const RecordedMessage& message);

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::deque<RecordedMessage> queue_;
  std::vector<RecordedMessage> delivered_;
  Handler handler_;
  bool stopping_ = false;
  bool handling_ = false;
  std::thread dispatcher_;
};

// Waits until predicate() holds, polling every few milliseconds.
bool WaitUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace qm27::testsupport
