// What the benchmarks share: the clock, the disk's own flush limit, and number formatting.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

[[noreturn]] inline void die(const char* bench, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", bench, what.c_str());
  std::exit(1);
}

// Writes of one `pageBytes` page followed by fdatasync, per second, overwriting one page of a
// file in `dir` for about two seconds: the most commits per second this disk allows at one
// flush each.
inline double syncRate(const std::string& dir, size_t pageBytes) {
  std::string path = dir + "/sync-probe";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("bench", "open " + path);
  std::vector<uint8_t> page(pageBytes, 0xB0);
  if (::pwrite(fd, page.data(), page.size(), 0) != ssize_t(page.size()) || ::fsync(fd) != 0)
    die("bench", "write " + path);
  uint64_t count = 0;
  auto t0 = Clock::now();
  double elapsed = 0;
  while (elapsed < 2.0) {
    page[0] = uint8_t(count);
    if (::pwrite(fd, page.data(), page.size(), 0) != ssize_t(page.size()) || ::fdatasync(fd) != 0)
      die("bench", "sync " + path);
    ++count;
    elapsed = seconds(t0);
  }
  ::close(fd);
  std::filesystem::remove(path);
  return double(count) / elapsed;
}

// A number for a table cell: thousands separated by commas for large whole numbers.
inline std::string num(double v, int decimals) {
  char buf[64];
  if (decimals == 0 && v >= 10000) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    std::string s = buf, out;
    int lead = int(s.size()) % 3;
    for (size_t i = 0; i < s.size(); ++i) {
      if (i && (int(i) - lead) % 3 == 0) out += ',';
      out += s[i];
    }
    return out;
  }
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The middle of a run's figures (the upper of the two middle ones for an even count).
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline std::string ratio(double a, double b) {
  if (b == 0 || a == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", a / b);
  return buf;
}

}  // namespace benchsupport
