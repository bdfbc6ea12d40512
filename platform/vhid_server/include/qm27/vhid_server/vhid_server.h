// An in-process virtual HID device: binds a ".vhid" socket, greets every
// connection with the hello packet, hands each output report to a callback
// and broadcasts input reports to all connections. Tests use it as a
// scripted peer; the virtual mouse is built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qm27/hid/vhid_wire.h"

namespace qm27::vhid {

class Server {
 public:
  // Called on the server's thread with each output report; may call any
  // method of the server (SendInput, Unplug, Plug, ...).
  using OutputHandler = std::function<void(const uint8_t* report, size_t length)>;

  // socketPath: the device path, normally "<folder>/<name>.vhid".
  Server(std::string socketPath, Hello identity, OutputHandler onOutput);
  ~Server();  // unplugs
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the socket (under a temporary name, moved into place once it
  // listens, so a watcher never sees a file that refuses connections).
  // True when plugged afterwards; error gets a reason otherwise.
  bool Plug(std::string* error = nullptr);
  // Removes the socket file and closes every connection.
  void Unplug();
  bool IsPlugged() const;

  // Sends one input report to every open connection. A connection whose
  // buffer is full misses the report (as a hidraw reader that falls behind).
  void SendInput(const uint8_t* report, size_t length);
  void SendInput(const std::vector<uint8_t>& report) { SendInput(report.data(), report.size()); }

  // Stalled: output reports stay unread in the connections, so a host's
  // writes eventually time out.
  void SetStalled(bool stalled);

  const std::string& SocketPath() const;
  size_t OpenConnections() const;
  size_t AcceptedConnections() const;  // since construction, probes included

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qm27::vhid
