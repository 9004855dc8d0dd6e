/*
 * Each operation calls the std::filesystem overload that returns an error code instead of
 * throwing; those that change files turn that code into an engine number through fromFilesystem,
 * while the queries fold it into their plain result.
 */
#include "platform/os/file_ops.h"

#include <filesystem>
#include <system_error>

#include "platform/os/disk_file.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

int fromFilesystem(const std::error_code& ec) {
  if (!ec) return 0;
  int rc = OsError::fromErrno(ec.value());
  // An error that fromErrno maps to 0 must not read as success, so it is reported as AccessDenied.
  return rc ? rc : OsError::AccessDenied;
}

}  // namespace

std::string absolutePath(const std::string& name) {
  std::error_code ec;
  std::string path = fs::absolute(name, ec).lexically_normal().string();
  return ec ? name : path;
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

int copyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return fromFilesystem(ec);
}

int renameFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return fromFilesystem(ec);
}

int removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return fromFilesystem(ec);
}

}  // namespace platform
