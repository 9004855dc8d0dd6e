// What the shell core's tests share: a fresh data folder as the current directory with the
// globals initialised and message boxes answered by a Responder, and a forked child for the
// paths that end the application.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/ui/message_box.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

namespace app::testing {

namespace fs = std::filesystem;

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.file(""));
    initialiseGlobals();
    runtime::SetResponder(&responder);
  }
  void TearDown() override {
    runtime::SetResponder(nullptr);
    resetDataFiles();
    fs::current_path(previous_);
  }
  fs::path folder() const { return fs::current_path(); }

  // Answers every message box with `button`.
  void answerWith(int32_t button) {
    responder.answerMessage = [button](const runtime::MessageShown&) { return button; };
  }

  runtime::Responder responder;

 private:
  lktest::TempDir dir_;
  fs::path previous_;
};

// How a child ended and what it wrote to standard error; the child writes each message box it
// is shown there too, as "[caption] text".
struct Ended {
  int status = 0;
  std::string stderrText;
  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs `body` in a forked child whose message boxes are answered with `answer`; a body that
// returns leaves with status 0.
inline Ended runEnding(const std::function<void()>& body, int32_t answer = runtime::ButtonOk) {
  lktest::Pipe pipe;
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    pipe.closeRead();
    ::dup2(pipe.w, 2);
    ::alarm(60);
    static runtime::Responder responder;
    responder.answerMessage = [answer](const runtime::MessageShown& m) {
      std::fprintf(stderr, "[%s] %s\n", m.caption.c_str(), m.text.c_str());
      return answer;
    };
    runtime::SetResponder(&responder);
    body();
    std::fflush(nullptr);
    ::_exit(0);
  }
  pipe.closeWrite();
  Ended e;
  char buf[4096];
  for (;;) {
    if (!lktest::waitReadable(pipe.r, 60000)) break;
    ssize_t n = ::read(pipe.r, buf, sizeof buf);
    if (n <= 0) break;
    e.stderrText.append(buf, size_t(n));
  }
  ::waitpid(pid, &e.status, 0);
  return e;
}

}  // namespace app::testing
