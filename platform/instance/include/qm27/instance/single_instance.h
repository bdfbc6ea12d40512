// One running copy per user.
//
// The first copy of the program holds a lock file named after the
// application in the user's runtime folder and listens on a local socket
// beside it. A later copy finds the lock taken, connects to the socket and
// sends one request line ("exit" or "show"), reads the answer and ends.
//
// The lock is an flock(2) lock, which the kernel drops when its holder ends
// in any way, so a copy that crashed never blocks the next start; the socket
// it left is replaced by the next lock holder. The folder is the user's
// $XDG_RUNTIME_DIR, or a private 0700 folder in /tmp when that is unset; the
// socket is user-only and both sides check the other's user id.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm27::instance {

// The two requests a later copy can make.
inline constexpr std::string_view kRequestExit = "exit";
inline constexpr std::string_view kRequestShow = "show";
// The first copy's answers.
inline constexpr std::string_view kAnswerDone = "done";        // exited, or brought forward
inline constexpr std::string_view kAnswerIgnored = "ignored";  // nothing to bring forward

// The words of a command line ("exit", "/s"), found case-insensitively
// anywhere in it, even inside other words.
struct CommandWords {
  bool exit = false;
  bool hidden = false;  // "/s": start with the window hidden
};
CommandWords ParseCommandWords(std::string_view commandLine);

// The arguments after the program name joined by blanks: the line the words
// are looked for in.
std::string JoinArguments(int argc, const char* const* argv);

// The folder the lock and socket live in: $XDG_RUNTIME_DIR when set, else
// "/tmp/<appName>-<uid>", made 0700 when missing and refused when it is not
// a real folder owned by this user with no access for others. Empty with a
// reason when none can be had.
std::optional<std::filesystem::path> RuntimeFolder(std::string_view appName, std::string* error = nullptr);

class SingleInstance {
 public:
  enum class Role {
    kFirst,   // this copy holds the lock and listens
    kSecond,  // another copy holds the lock and was reached
    kLost,    // another copy holds the lock but could not be reached in time
    kFailed,  // no lock could be taken (folder unusable); see Error()
  };

  // Request handler of the first copy: the request line, returns the answer.
  using Handler = std::function<std::string(std::string_view request)>;

  SingleInstance(std::string appName, std::filesystem::path folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock and starts listening, or, when another copy holds it,
  // delivers `request` to that copy (waiting up to timeoutMs in all for it
  // to listen and answer).
  Role Start(std::string_view request, int timeoutMs = 5000);

  // The first copy's listening socket (non-blocking) for the event loop;
  // -1 unless Start returned kFirst.
  int ListenFd() const { return listenFd_; }
  // Accepts the waiting connections, reads each one's request, calls the
  // handler for requests from this user and writes its answer. Connections
  // from other users are closed unread. Returns how many requests were handled.
  int ServePending(const Handler& handler);

  // The answer the first copy gave to this copy's request (kSecond only).
  const std::string& Answer() const { return answer_; }
  const std::string& Error() const { return error_; }

  std::filesystem::path LockPath() const;
  std::filesystem::path SocketPath() const;

  // Stops listening, removes the socket and drops the lock.
  void Release();

 private:
  bool TryLock();
  bool Listen();
  bool Deliver(std::string_view request, int timeoutMs);

  std::string appName_;
  std::filesystem::path folder_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::string answer_;
  std::string error_;
};

}  // namespace qm27::instance
