// A scripted virtual HID device for tests: every output report it receives
// is recorded and handed to a responder whose answer (any number of input
// reports, possibly none) goes back after an optional delay. Tests build a
// peer that answers wrongly, late or not at all, and send unsolicited input.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qm27/testsupport/descriptors.h"

namespace qm27::testsupport {

using Report = std::vector<uint8_t>;

class ScriptedPeer {
 public:
  using Responder = std::function<std::vector<Report>(const Report& output)>;

  struct Options {
    std::string name = "peer";  // socket file name without ".vhid"
    uint16_t vendorId = 0x1D57;
    uint16_t productId = 0xFA60;
    uint16_t versionNumber = 0x0200;
    Descriptor descriptor = MouseVendorDescriptor();
  };

  // Serves a device in folder dir (plugged at once).
  ScriptedPeer(const std::string& dir, Options options);
  ScriptedPeer(const std::string& dir) : ScriptedPeer(dir, Options{}) {}
  ~ScriptedPeer();

  const std::string& Path() const;

  // Default: answers nothing.
  void SetResponder(Responder responder);
  void SetReplyDelay(std::chrono::milliseconds delay);

  std::vector<Report> Received() const;
  bool WaitForReceived(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  void ClearReceived();

  // Sends an input report to every open connection.
  void SendInput(const Report& report);
  // Closes every connection and removes the socket file / binds it again.
  void Unplug();
  void Plug();
  // Stalled: output reports stay unread, so the host's writes time out.
  void SetStalled(bool stalled);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Answers every command of the QM27T protocol with the reply a healthy mouse
// gives (the same code, the arguments echoed), for tests that only want to
// spoil one reply.
std::vector<Report> EchoReply(const Report& output);

}  // namespace qm27::testsupport
