#include "platform/os/disk.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

Disk*& installed() {
  static Disk* disk = nullptr;
  return disk;
}

int fromFilesystem(const std::error_code& ec) {
  if (!ec) return 0;
  int rc = OsError::fromErrno(ec.value());
  return rc ? rc : OsError::AccessDenied;
}

}  // namespace

Disk& Disk::current() {
  static Disk plain;
  Disk* d = installed();
  return d ? *d : plain;
}

void Disk::install(Disk* disk) { installed() = disk; }

std::unique_ptr<DiskFile> Disk::file(const std::string&) { return std::make_unique<DiskFile>(); }

int Disk::rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return fromFilesystem(ec);
}

int Disk::remove(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return fromFilesystem(ec);
}

int Disk::copy(const std::string& from, const std::string& to) {
  std::unique_ptr<DiskFile> in = file(from);
  if (int rc = in->open(from, OpenMode::Read | OpenMode::DenyNone)) return rc;
  // Beside the target, so that the rename stays within one file system. A file of that name
  // left by a copy that died is taken over: nobody else uses it (deny all).
  const std::string part = to + ".copying";
  std::unique_ptr<DiskFile> out = file(part);
  if (int rc = out->open(
          part, OpenMode::ReadWrite | OpenMode::DenyAll | OpenMode::Create | OpenMode::Truncate))
    return rc;
  int rc = 0;
  {
    ReadRecovery recovery(*in);
    try {
      std::vector<uint8_t> buf(size_t(1) << 16);
      for (uint64_t at = 0;;) {
        size_t n = in->read(at, buf.data(), buf.size());
        if (n == 0) break;
        out->write(at, buf.data(), n);
        at += n;
      }
    } catch (const DiskReadError& e) {
      rc = e.error;
    }
  }
  in->close();
  if (!rc) rc = out->error();
  if (!rc) rc = out->flush();  // on the device before it takes the target's name
  out->close();
  if (!rc) rc = rename(part, to);
  if (rc) remove(part);
  return rc;
}

}  // namespace platform
