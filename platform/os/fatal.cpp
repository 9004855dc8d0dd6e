// The fatal exit: the display hook (or standard error) sees the message, then the process ends
// with _exit(3): no destructors, no atexit handlers, no buffered output flushed — nothing of
// the failing process gets another chance to touch a data file.
#include "platform/os/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex& displayMutex() {
  static std::mutex m;
  return m;
}

FatalDisplay& display() {
  static FatalDisplay d;
  return d;
}

// Set while a fatal exit is showing its message: a second fatal error raised from inside the
// display hook goes straight to standard error instead of recursing.
std::atomic<bool> exiting{false};

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void setFatalDisplay(FatalDisplay d) {
  std::lock_guard<std::mutex> lock(displayMutex());
  display() = std::move(d);
}

FatalDisplay fatalDisplay() {
  std::lock_guard<std::mutex> lock(displayMutex());
  return display();
}

void fatalExit(int code, const std::string& message) {
  FatalDisplay hook;
  bool first = !exiting.exchange(true);
  if (first) {
    std::lock_guard<std::mutex> lock(displayMutex());
    hook = display();
  }
  bool shown = false;
  if (hook) {
    try {
      hook(code, message);
      shown = true;
    } catch (const FatalUnwind&) {
      exiting = false;  // the harness carries on; its next fatal error shows again
      throw;
    } catch (...) {
      // A failing display must not keep the process alive; fall back to standard error.
    }
  }
  if (!shown) {
    writeAll(STDERR_FILENO, message.data(), message.size());
    writeAll(STDERR_FILENO, "\n", 1);
  }
  _exit(3);
}

}  // namespace platform
