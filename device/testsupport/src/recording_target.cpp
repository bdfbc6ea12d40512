/*
 * Posted messages go into queue_ under lock_, and the dispatch thread started in the constructor
 * takes them one by one. It runs the handler without holding the lock, then records the message in
 * delivered_. Sent messages run the handler on the caller's thread and are recorded at once. The
 * single condition variable changed_ wakes both the dispatcher on new posts and the waiters
 * whenever delivered_, the queue or handling_ change.
 */
#include "qm27/testsupport/recording_target.h"

#include <algorithm>

namespace qm27::testsupport {

// dispatcher_ is the last member, so the thread starts only after the lock, the queue and the
// handler are constructed.
RecordingTarget::RecordingTarget() : dispatcher_([this] { Dispatch(); }) {}

RecordingTarget::~RecordingTarget() { Stop(); }

void RecordingTarget::SetHandler(Handler handler) {
  std::lock_guard guard(lock_);
  handler_ = std::move(handler);
}

bool RecordingTarget::PostMessage(uint32_t message, WParam wParam, LParam lParam) {
  std::lock_guard guard(lock_);
  // Once Stop has run, posts are refused and return false.
  if (stopping_) return false;
  queue_.push_back({message, wParam, lParam, false, {}});
  changed_.notify_all();
  return true;
}

MessageResult RecordingTarget::SendMessage(uint32_t message, WParam wParam, LParam lParam) {
  Handler handler;
  {
    std::lock_guard guard(lock_);
    handler = handler_;
  }
  // The handler runs on a copy, outside the lock, so a handler that posts or sends back to this
  // target does not block on lock_.
  MessageResult result = handler ? handler(message, wParam, lParam) : 0;
  Record({message, wParam, lParam, true, std::this_thread::get_id()});
  return result;
}

void RecordingTarget::Stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    queue_.clear();
    changed_.notify_all();
  }
  // When Stop runs on the dispatch thread itself, from a handler, the join is skipped because a
  // thread cannot join itself.
  if (dispatcher_.joinable() && dispatcher_.get_id() != std::this_thread::get_id()) dispatcher_.join();
}

void RecordingTarget::Dispatch() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    // Stopping takes priority over any queued message; Stop has also emptied the queue.
    if (stopping_) return;
    RecordedMessage message = queue_.front();
    queue_.pop_front();
    Handler handler = handler_;
    // handling_ spans the unlocked handler call, so WaitIdle cannot see an empty queue between the
    // pop and the record.
    handling_ = true;
    guard.unlock();
    if (handler) handler(message.message, message.wParam, message.lParam);
    message.thread = std::this_thread::get_id();
    guard.lock();
    handling_ = false;
    delivered_.push_back(message);
    changed_.notify_all();
  }
}

void RecordingTarget::Record(const RecordedMessage& message) {
  std::lock_guard guard(lock_);
  delivered_.push_back(message);
  changed_.notify_all();
}

std::vector<RecordedMessage> RecordingTarget::Messages() const {
  std::lock_guard guard(lock_);
  return delivered_;
}

std::vector<RecordedMessage> RecordingTarget::MessagesOf(uint32_t message) const {
  std::lock_guard guard(lock_);
  std::vector<RecordedMessage> out;
  std::copy_if(delivered_.begin(), delivered_.end(), std::back_inserter(out),
               [&](const RecordedMessage& m) { return m.message == message; });
  return out;
}

size_t RecordingTarget::CountOf(uint32_t message) const { return MessagesOf(message).size(); }

void RecordingTarget::Clear() {
  std::lock_guard guard(lock_);
  delivered_.clear();
}

bool RecordingTarget::WaitForCount(uint32_t message, size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  // The predicate recounts delivered_ on every wake, so a Clear made meanwhile lowers the count
  // again.
  return changed_.wait_for(guard, timeout, [&] {
    return static_cast<size_t>(
               std::count_if(delivered_.begin(), delivered_.end(),
                             [&](const RecordedMessage& m) { return m.message == message; })) >= count;
  });
}

bool RecordingTarget::WaitIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, timeout, [&] { return queue_.empty() && !handling_; });
}

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Returns true at once if the predicate already holds, even with a zero timeout. Otherwise it
  // checks about every 2 ms until the deadline passes.
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace qm27::testsupport
