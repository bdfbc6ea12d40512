/*
 * Serves a vhid::Server at dir/name.vhid with the given IDs and descriptor. Each output report the
 * server hands over reaches State::OnOutput, which records it, wakes WaitForReceived and, if a
 * responder is set, sends that responder's replies back after the configured delay. The server's
 * callback holds a raw State pointer, which stays valid while state_ lives. Every setter and
 * reader goes through State's mutex.
 */
#include "qm27/testsupport/scripted_peer.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "qm27/vhid_server/vhid_server.h"

namespace qm27::testsupport {

struct ScriptedPeer::State {
  std::mutex lock;
  std::condition_variable changed;
  Responder responder;
  std::chrono::milliseconds delay{0};
  std::vector<Report> received;
  std::unique_ptr<vhid::Server> server;

  void OnOutput(const uint8_t* report, size_t length) {
    Report output(report, report + length);
    Responder respond;
    std::chrono::milliseconds wait;
    {
      std::lock_guard guard(lock);
      received.push_back(output);
      respond = responder;
      wait = delay;
      // Waiters are woken as soon as the report is recorded, before any reply is built.
      changed.notify_all();
    }
    // The responder and delay were copied under the lock and are used outside it, so SetResponder
    // or SetReplyDelay can change them between reports.
    if (!respond) return;
    std::vector<Report> replies = respond(output);
    // The delay comes after the responder runs and before the first reply is sent.
    if (wait.count() > 0) std::this_thread::sleep_for(wait);
    for (const auto& reply : replies) server->SendInput(reply);
  }
};

ScriptedPeer::ScriptedPeer(const std::string& dir, Options options) : state_(std::make_unique<State>()) {
  vhid::Hello hello;
  hello.vendorId = options.vendorId;
  hello.productId = options.productId;
  hello.versionNumber = options.versionNumber;
  hello.reportDescriptor = options.descriptor;
  State* state = state_.get();
  state_->server = std::make_unique<vhid::Server>(
      dir + "/" + options.name + ".vhid", hello,
      [state](const uint8_t* report, size_t length) { state->OnOutput(report, length); });
  std::string error;
  if (!state_->server->Plug(&error)) throw std::runtime_error("scripted peer: " + error);
}

// The server is reset before state_ is destroyed, the object its callback points into.
ScriptedPeer::~ScriptedPeer() { state_->server.reset(); }

const std::string& ScriptedPeer::Path() const { return state_->server->SocketPath(); }

void ScriptedPeer::SetResponder(Responder responder) {
  std::lock_guard guard(state_->lock);
  state_->responder = std::move(responder);
}

void ScriptedPeer::SetReplyDelay(std::chrono::milliseconds delay) {
  std::lock_guard guard(state_->lock);
  state_->delay = delay;
}

std::vector<Report> ScriptedPeer::Received() const {
  std::lock_guard guard(state_->lock);
  return state_->received;
}

bool ScriptedPeer::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(state_->lock);
  return state_->changed.wait_for(guard, timeout, [&] { return state_->received.size() >= count; });
}

void ScriptedPeer::ClearReceived() {
  std::lock_guard guard(state_->lock);
  state_->received.clear();
}

void ScriptedPeer::SendInput(const Report& report) { state_->server->SendInput(report); }

void ScriptedPeer::Unplug() { state_->server->Unplug(); }

void ScriptedPeer::Plug() {
  std::string error;
  if (!state_->server->Plug(&error)) throw std::runtime_error("scripted peer: " + error);
}

void ScriptedPeer::SetStalled(bool stalled) { state_->server->SetStalled(stalled); }

std::vector<Report> EchoReply(const Report& output) {
  // Only 8-byte reports starting with 0xB3 are answered; anything else gets no reply.
  if (output.size() != 8 || output[0] != 0xB3) return {};
  Report reply = output;
  switch (output[1]) {
    case 0x01:  // flash write: accepted, data echoed
    case 0x03:  // flash erase: accepted
      reply[2] = 0x01;
      break;
    case 0x20:
      // For code 0x20, reply byte 4 depends on byte 2. With 0x08 it holds the low two bits of byte
      // 3 moved to bits 4 and 5, so 0x02 gives 0x20. With 0x84 it is 0x80, and with 0x80 it is
      // 0x00; any other value echoes byte 4 unchanged.
      if (output[2] == 0x08)
        reply[4] = static_cast<uint8_t>((output[3] & 0x03) << 4);
      else if (output[2] == 0x84)
        reply[4] = 0x80;
      else if (output[2] == 0x80)
        reply[4] = 0x00;
      break;
    default: break;
  }
  // Codes not handled above come back exactly as sent.
  return {reply};
}

}  // namespace qm27::testsupport
