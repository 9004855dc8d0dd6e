/*
 * Answers questions about names through std::filesystem's error_code overloads, so a failed lookup
 * becomes a plain return value, not an exception.
 */
#include "platform/os/file_ops.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::string absolutePath(const std::string& name) {
  std::error_code ec;
  // Normalising is purely textual: "/a/../b" becomes "/b" even where "a" is a symbolic link.
  std::string path = fs::absolute(name, ec).lexically_normal().string();
  return ec ? name : path;
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Compares file identity, not spelling, so two links to one file match.
  return fs::equivalent(a, b, ec);
}

}  // namespace platform
