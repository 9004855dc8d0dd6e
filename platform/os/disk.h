// Disk: the seam under every file the engine touches. A data file's or the transaction control
// file's DiskFile is made here, and a whole file is copied, renamed or deleted here, so that a
// test that installs a disk of its own (faults injected, see faulty_disk_file.h) reaches each of
// them. The disk in use is a plain one unless a test installed another.
//
// A copy never leaves half a file under the target's name: the bytes go into a new file beside
// the target, which is flushed and then renamed over it. Should any step fail, that new file is
// removed and the target is as it was; the error is returned.
#pragma once
#include <memory>
#include <string>

#include "platform/os/disk_file.h"

namespace platform {

class Disk {
 public:
  Disk() = default;
  virtual ~Disk() = default;
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  // The disk in use: the one installed, else the plain one.
  static Disk& current();
  // Installs `disk` for the process (nullptr: the plain one again). The caller keeps it alive
  // while it is installed.
  static void install(Disk* disk);

  // A closed DiskFile that the caller is about to open on `path`.
  virtual std::unique_ptr<DiskFile> file(const std::string& path);
  // Results in the engine's error numbering (OsError, 0 for success).
  virtual int rename(const std::string& from, const std::string& to);
  // A file that is already missing is no error.
  virtual int remove(const std::string& path);
  // Copies the bytes of `from` over `to` through DiskFiles of this disk (see above).
  int copy(const std::string& from, const std::string& to);
};

// Installs a disk for the length of a scope.
class DiskInUse {
 public:
  explicit DiskInUse(Disk& disk) { Disk::install(&disk); }
  ~DiskInUse() { Disk::install(nullptr); }
  DiskInUse(const DiskInUse&) = delete;
  DiskInUse& operator=(const DiskInUse&) = delete;
};

}  // namespace platform
