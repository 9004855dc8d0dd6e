// The log a writer killed by a crash test keeps for the test through a pipe: one record per
// commit started ('S'), acknowledged ('F'), failed ('E', n the error) or an open that failed
// ('X'); and the environment numbers that size a crash test.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/support/child.h"

namespace lktest {

struct CommitRecord {
  char kind;
  uint32_t n;
};

inline void sendRecord(int fd, char kind, uint32_t n) {
  char b[5] = {kind};
  std::memcpy(b + 1, &n, 4);
  writeAll(fd, b, sizeof b);
}

inline bool receiveRecord(int fd, CommitRecord& r, int timeoutMs) {
  char b[5];
  if (!readExact(fd, b, sizeof b, timeoutMs)) return false;
  r.kind = b[0];
  std::memcpy(&r.n, b + 1, 4);
  return true;
}

inline uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

}  // namespace lktest
