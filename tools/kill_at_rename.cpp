// A library the backup's tests preload into `lkf`: the process is killed (SIGKILL) when it is
// about to make its N-th rename, N taken from LKF_KILL_AT_RENAME. It shows what a folder holds
// when a backup dies between two renames.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> renames{0};
void maybeKill() {
  const char* at = std::getenv("LKF_KILL_AT_RENAME");
  if (at && ++renames == std::strtol(at, nullptr, 10)) ::raise(SIGKILL);
}
template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
int rename(const char* from, const char* to) {
  maybeKill();
  static auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  maybeKill();
  static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  maybeKill();
  static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(fromDir, from, toDir, to, flags);
}
}
