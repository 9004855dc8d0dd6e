// Runs the built lkf tool (its path is LKF_PATH, set by the test target) on a file.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/child.h"

namespace lktest {

// `lkf check FILE` in a child process: "" when it exits 0 with "no findings", else what it
// printed (or how it ended).
inline std::string lkfCheck(const std::string& file) {
  ChildResult r = runInChild([&]() -> std::string {
    std::string cmd = std::string(LKF_PATH) + " check '" + file + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = ::pclose(p);
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 out.find("no findings") != std::string::npos;
    return clean ? "" : out;
  });
  return r.finished() ? r.output : "lkf check did not finish (" + r.how() + ")";
}

}  // namespace lktest
