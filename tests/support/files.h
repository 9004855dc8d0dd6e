// Scratch directories and whole-file helpers for the engine's process and crash tests.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace lktest {

namespace fs = std::filesystem;

// Whether scratch directories are kept when their test ends (LARKSPUR_KEEP_TEST_FILES set), so
// that the files the tests leave can be looked at afterwards, for example with `lkf check`.
inline bool keepTestFiles() { return std::getenv("LARKSPUR_KEEP_TEST_FILES") != nullptr; }

// A fresh directory under the system's temporary directory, removed with everything in it
// (unless keepTestFiles()).
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "larkspur-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    if (keepTestFiles()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline uint32_t le32(const std::string& b, size_t off) {
  return uint32_t(uint8_t(b[off])) | uint32_t(uint8_t(b[off + 1])) << 8 |
         uint32_t(uint8_t(b[off + 2])) << 16 | uint32_t(uint8_t(b[off + 3])) << 24;
}

// The header fields that tell whether a log is pending, read straight from the file.
struct RawHeader {
  bool whole = false;  // 512 bytes were there
  uint32_t committedEnd = 0, logEnd = 0, changeCount = 0;
  bool pendingLog() const { return whole && committedEnd != logEnd; }
};

inline RawHeader readRawHeader(const std::string& path) {
  RawHeader h;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return h;
  std::string b(512, '\0');
  ssize_t got = ::pread(fd, b.data(), b.size(), 0);
  ::close(fd);
  if (got != 512) return h;
  h.whole = true;
  h.committedEnd = le32(b, 6);
  h.logEnd = le32(b, 10);
  h.changeCount = le32(b, 24);
  return h;
}

}  // namespace lktest
