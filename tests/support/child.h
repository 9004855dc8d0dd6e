// Child processes for the engine's tests: a body run in a forked child that reports one line
// of text back through a pipe, and small pipe helpers with hang guards.
//
// A child never returns into the test framework: it leaves with _exit, so no destructor runs
// (a page file in it is left exactly as a killed process would leave it) and the framework's
// assertions are never used there. Timeouts only guard against hangs; nothing is timed.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace lktest {

// Waits until `fd` is readable (or at end of file); false after `timeoutMs`.
inline bool waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int rc = ::poll(&p, 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

inline bool writeAll(int fd, const void* buf, size_t len) {
  auto* p = static_cast<const char*>(buf);
  while (len > 0) {
    ssize_t n = ::write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= size_t(n);
  }
  return true;
}

// Reads exactly `len` bytes; false at end of file or when nothing arrives for `timeoutMs`.
inline bool readExact(int fd, void* buf, size_t len, int timeoutMs) {
  auto* p = static_cast<char*>(buf);
  while (len > 0) {
    if (!waitReadable(fd, timeoutMs)) return false;
    ssize_t n = ::read(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= size_t(n);
  }
  return true;
}

inline void sendLine(int fd, const std::string& s) { writeAll(fd, s.data(), s.size()); }

// One pipe; both ends closed on destruction.
struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      r = fds[0];
      w = fds[1];
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead() {
    if (r >= 0) ::close(r);
    r = -1;
  }
  void closeWrite() {
    if (w >= 0) ::close(w);
    w = -1;
  }
};

struct ChildResult {
  std::string output;  // what the body returned (empty when it died first)
  int status = 0;      // as from waitpid
  bool timedOut = false;
  bool finished() const { return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
  // "exit 3", "signal 9", "timed out": how a child that did not finish ended.
  std::string how() const {
    if (timedOut) return "timed out";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
};

// Runs `body` in a forked child and returns its text. A body that ends the process (an
// internal check of the engine exits with status 3) shows as an unfinished child.
inline ChildResult runInChild(const std::function<std::string()>& body, int timeoutMs = 60000) {
  ChildResult res;
  Pipe pipe;
  pid_t pid = ::fork();
  if (pid < 0) {
    res.status = -1;
    return res;
  }
  if (pid == 0) {
    pipe.closeRead();
    ::alarm(unsigned(timeoutMs / 1000 + 5));  // a child that hangs dies on its own
    std::string out = body();
    writeAll(pipe.w, out.data(), out.size());
    ::_exit(0);
  }
  pipe.closeWrite();
  char buf[4096];
  for (;;) {
    if (!waitReadable(pipe.r, timeoutMs)) {
      res.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    ssize_t n = ::read(pipe.r, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    res.output.append(buf, size_t(n));
  }
  while (::waitpid(pid, &res.status, 0) < 0 && errno == EINTR) {
  }
  return res;
}

// A child process that talks with the test through two pipes, one line at a time. The body
// gets the child's ends (`in` for lines from the test, `out` for lines to it); the child
// leaves with _exit when the body returns. Killed and reaped on destruction if still there.
class Spawned {
 public:
  explicit Spawned(const std::function<void(int in, int out)>& body) {
    pid_ = ::fork();
    if (pid_ == 0) {
      toChild_.closeWrite();
      fromChild_.closeRead();
      ::alarm(60);  // a child that hangs dies on its own
      body(toChild_.r, fromChild_.w);
      ::_exit(0);
    }
    toChild_.closeRead();
    fromChild_.closeWrite();
  }
  ~Spawned() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void send(const std::string& line) { sendLine(toChild_.w, line + "\n"); }
  // The next line from the child; "" when none arrives within `timeoutMs` or it is gone.
  std::string next(int timeoutMs = 20000) { return readLineFrom(fromChild_.r, timeoutMs); }
  // Whether the child stays silent for `ms` (and is still there).
  bool silentFor(int ms) { return !waitReadable(fromChild_.r, ms); }
  int wait() {
    int status = 0;
    if (!reaped_) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      status_ = status;
    }
    return status_;
  }

  // One line (without its newline) from `fd`; "" on timeout or end of file.
  static std::string readLineFrom(int fd, int timeoutMs) {
    std::string line;
    char c;
    while (readExact(fd, &c, 1, timeoutMs)) {
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

 private:
  Pipe toChild_, fromChild_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace lktest
