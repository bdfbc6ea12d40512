// qm27t-vmouse: serves one virtual QM27T mouse until told to quit.
//
//   qm27t-vmouse --dir DIR --flash FILE [--product HEX] [--name NAME] [--control SOCKETPATH]
//   qm27t-vmouse --usb-gadget [UDC] --flash FILE [--product HEX] [--name NAME] [--control SOCKETPATH]
//
// With --usb-gadget the mouse is a USB HID gadget on the named (or first)
// USB device controller instead of a socket in DIR (needs root and configfs).
//
// Command words ("press 0x0105", "profile 2", "unplug", "status", "quit", ...)
// come from stdin and from every connection to the control socket; each line
// gets one answer line.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qm27/hid/vhid_wire.h"
#include "qm27/vmouse/usb_gadget.h"
#include "qm27/vmouse/virtual_mouse.h"

namespace {

// Printed to stdout for --help and to stderr after any argument error.
constexpr const char* kUsage =
    "usage: qm27t-vmouse --dir DIR --flash FILE [--product HEX] [--name NAME] "
    "[--control SOCKETPATH]\n"
    "       qm27t-vmouse --usb-gadget [UDC] --flash FILE [--product HEX] [--name NAME] "
    "[--control SOCKETPATH]\n";

struct Arguments {
  qm27::vmouse::Options options;
  std::string control;
  bool usbGadget = false;
  // Passed to UsbGadgetPortFactory unchanged.
  std::string udc;  // empty: the first controller
};

// Argument errors exit with 64, apart from the 1 used for runtime failures.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "qm27t-vmouse: %s\n%s", message.c_str(), kUsage);
  return 64;
}

// The directory variable is read first, so a later --dir overrides it. Returning false with an
// empty error means help was asked for.
bool ParseArguments(int argc, char** argv, Arguments& out, std::string& error) {
  if (const char* dir = std::getenv(qm27::vhid::kDirectoryVariable)) out.options.folder = dir;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      error.clear();
      return false;
    }
    if (word == "--usb-gadget") {
      out.usbGadget = true;
      // The controller name is optional: the next word is taken only when it does not begin with
      // "--".
      if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) out.udc = argv[++i];
      continue;
    }
    // Every other option takes exactly one following value.
    if (i + 1 >= argc) {
      error = word + " needs a value";
      return false;
    }
    std::string value = argv[++i];
    if (word == "--dir") {
      out.options.folder = value;
    } else if (word == "--flash") {
      out.options.flashFile = value;
    } else if (word == "--name") {
      if (value.empty() || value.find('/') != std::string::npos) {
        error = "--name must be a plain file name";
        return false;
      }
      out.options.name = value;
    } else if (word == "--control") {
      out.control = value;
    } else if (word == "--product") {
      char* end = nullptr;
      errno = 0;
      // Base 16 also accepts a 0x prefix. The checks need the whole word consumed, no range error
      // and a value that fits 32 bits, since unsigned long may be wider: "1209B327" passes,
      // "123456789" is rejected.
      unsigned long product = std::strtoul(value.c_str(), &end, 16);
      if (value.empty() || *end != '\0' || errno != 0 || product > 0xFFFFFFFFul) {
        error = "--product needs a hexadecimal number of up to 8 digits";
        return false;
      }
      out.options.productValue = static_cast<uint32_t>(product);
    } else {
      error = "unknown option " + word;
      return false;
    }
  }
  // In gadget mode the port comes from the controller, and no folder is required.
  if (out.usbGadget) {
    out.options.port = qm27::vmouse::UsbGadgetPortFactory(out.udc);
    return true;
  }
  if (out.options.folder.empty()) {
    error = "--dir is missing (or set QM27T_VIRTUAL_HID_DIR)";
    return false;
  }
  return true;
}

int ListenOn(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path plus its terminating NUL must fit sun_path; the memcpy below copies that NUL too.
  if (path.size() >= sizeof address.sun_path) {
    error = "control socket path too long";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A leftover socket file from an earlier run would make bind fail, so it is removed first.
  unlink(path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Loops over partial sends and retries after EINTR. It stops silently on any other error or a zero
// return; MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0 && !(n < 0 && errno == EINTR)) return;
    if (n > 0) done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!ParseArguments(argc, argv, args, error)) {
    if (error.empty()) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    return UsageError(error);
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // The signals are blocked before signalfd so that they queue for the poll loop instead of ending
  // the process.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  // Ignoring SIGPIPE also covers answers printed to a closed stdout pipe.
  signal(SIGPIPE, SIG_IGN);

  // The device folder is ours to make; its parent must exist.
  if (!args.usbGadget && mkdir(args.options.folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "qm27t-vmouse: %s: %s\n", args.options.folder.c_str(), std::strerror(errno));
    return 1;
  }
  qm27::vmouse::VirtualMouse mouse(args.options);
  if (!mouse.Start(&error)) {
    std::fprintf(stderr, "qm27t-vmouse: %s\n", error.c_str());
    return 1;
  }
  int controlFd = -1;
  // The control socket exists only with --control and is opened after the mouse has started.
  if (!args.control.empty() && (controlFd = ListenOn(args.control, error)) < 0) {
    std::fprintf(stderr, "qm27t-vmouse: %s\n", error.c_str());
    return 1;
  }
  if (args.usbGadget)
    std::fprintf(stderr, "qm27t-vmouse: serving %s as a USB gadget\n", mouse.SocketPath().c_str());
  else
    std::fprintf(stderr, "qm27t-vmouse: serving %s\n", mouse.SocketPath().c_str());

  bool readStdin = true;
  std::string stdinLine;
  std::map<int, std::string> clients;  // control connection -> partial line
  bool quit = false;
  // The poll set is rebuilt on each pass. Slot 0 is signals, 1 is stdin, 2 is the control socket,
  // and clients follow from slot 3. A negative fd makes poll skip stdin once it is closed, and
  // skips the control slot when there is no socket.
  while (!quit) {
    std::vector<pollfd> fds = {
        {signalFd, POLLIN, 0}, {readStdin ? 0 : -1, POLLIN, 0}, {controlFd, POLLIN, 0}};
    for (const auto& client : clients) fds.push_back({client.first, POLLIN, 0});
    // A failed poll, such as one interrupted, is simply retried.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    // Any signal ends the loop without the signal being read.
    if (fds[0].revents) break;
    if (fds[1].revents) {
      char buffer[512];
      ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) {
        readStdin = false;  // a background mouse has no terminal: keep serving
      } else {
        stdinLine.append(buffer, static_cast<size_t>(n));
        // Complete lines are answered in order and a partial tail waits for more input. Once a
        // command sets quit, the remaining lines are left unanswered.
        for (size_t end; !quit && (end = stdinLine.find('\n')) != std::string::npos;) {
          std::printf("%s\n", mouse.Execute(stdinLine.substr(0, end), &quit).c_str());
          // Flushing lets a reader on a pipe see each answer at once.
          std::fflush(stdout);
          stdinLine.erase(0, end + 1);
        }
      }
    }
    if (fds[2].revents & POLLIN) {
      int client = accept4(controlFd, nullptr, nullptr, SOCK_CLOEXEC);
      // Inserting an empty pending line registers the client; it is polled from the next pass.
      if (client >= 0) clients[client];
    }
    for (size_t i = 3; i < fds.size() && !quit; ++i) {
      if (!fds[i].revents) continue;
      const int fd = fds[i].fd;
      char buffer[512];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      // End of stream or an error closes the connection and drops its partial line.
      if (n <= 0) {
        close(fd);
        clients.erase(fd);
        continue;
      }
      // Each connection keeps its own partial line, so interleaved clients do not mix commands.
      std::string& pending = clients[fd];
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; !quit && (end = pending.find('\n')) != std::string::npos;) {
        WriteAll(fd, mouse.Execute(pending.substr(0, end), &quit) + "\n");
        pending.erase(0, end + 1);
      }
    }
  }
  // Clients and the control socket are closed and the socket file is removed before the mouse is
  // unplugged.
  for (const auto& client : clients) close(client.first);
  if (controlFd >= 0) {
    close(controlFd);
    unlink(args.control.c_str());
  }
  mouse.Unplug();
  return 0;
}
