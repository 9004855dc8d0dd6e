// Runs the built `lkf` (LKF_PATH) in a child process for the tool's tests, with its standard
// output and error captured through files in a scratch directory.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace lkfrun {

// A folder of its own for one test, removed with everything in it (unless
// LARKSPUR_KEEP_TEST_FILES is set).
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~ScratchDir() {
    if (lktest::keepTestFiles()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Result {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out, err;
};

// What the child gets besides its arguments: environment variables to set ("NAME=value") and
// the text of its standard input (by default the standard input is empty).
struct Setting {
  std::vector<std::string> environment;
  std::string input;
};

inline Result run(const std::string& scratchDir, const std::vector<std::string>& args,
                  const Setting& setting = {}) {
  std::string out = scratchDir + "/stdout", err = scratchDir + "/stderr",
              in = scratchDir + "/stdin";
  lktest::writeBytes(in, setting.input);
  pid_t child = ::fork();
  if (child == 0) {
    int i = ::open(in.c_str(), O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(i, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // Never the terminal of whoever runs the tests: --owner must read the standard input.
    ::setsid();
    ::alarm(60);  // a tool that hangs is stopped, and the test sees status -1
    for (const auto& v : setting.environment) ::putenv(const_cast<char*>(v.c_str()));
    std::vector<char*> argv{const_cast<char*>(LKF_PATH)};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(LKF_PATH, argv.data());
    _exit(127);
  }
  Result r;
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = lktest::readBytes(out);
  r.err = lktest::readBytes(err);
  return r;
}

}  // namespace lkfrun
