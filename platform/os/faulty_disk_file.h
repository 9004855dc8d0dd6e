// FaultyDiskFile: a DiskFile whose system calls fail, stop or tear on request, for tests of what
// the engine does when the disk misbehaves or the power goes. FaultyDisk (below) puts such
// files under every file the engine opens or copies, and fails its renames on request.
//
// Every sysPwrite, sysFlush and sysPread call is counted from 1 (writes that the DiskFile skips
// because of a latched error never reach the seam and are not counted). A fault armed for call
// n hits exactly that call. After a stop or a tear ("power cut") every later write and flush is
// dropped and reports success, so the file on disk holds what a crash at that point would
// leave; reads still see the real file.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/disk.h"
#include "platform/os/disk_file.h"

namespace platform {

class FaultyDiskFile : public DiskFile {
 public:
  // The n-th write fails with `err` (EIO or ENOSPC, say) and writes nothing.
  void failWrite(uint64_t n, int err = EIO) {
    failWriteAt_ = n;
    failWriteErr_ = err;
  }
  // The n-th write puts only its first k bytes on disk and reports k (a short write).
  void shortWrite(uint64_t n, size_t k) {
    shortAt_ = n;
    shortBytes_ = k;
  }
  // The n-th flush fails with `err`.
  void failFlush(uint64_t n, int err = EIO) {
    failFlushAt_ = n;
    failFlushErr_ = err;
  }
  // The n-th read fails with `err`.
  void failRead(uint64_t n, int err = EIO) {
    failReadAt_ = n;
    failReadErr_ = err;
  }
  // Power cut at the n-th write: that write and every later write and flush are dropped and
  // report success.
  void stopAtWrite(uint64_t n) { stopAt_ = n; }
  // Torn write: only the first k bytes of the n-th write reach the file, the call reports full
  // success, and everything after is dropped as with stopAtWrite.
  void tearWrite(uint64_t n, size_t k) {
    tearAt_ = n;
    tearBytes_ = k;
  }
  // Disarms every fault and lets writes through again; the counters keep running.
  void clearFaults() {
    failWriteAt_ = shortAt_ = failFlushAt_ = failReadAt_ = stopAt_ = tearAt_ = 0;
    stopped_ = false;
  }

  uint64_t writes() const { return writeCalls_; }
  uint64_t flushes() const { return flushCalls_; }
  uint64_t reads() const { return readCalls_; }
  // Flushes that asked for a full sync (the file had grown).
  uint64_t fullFlushes() const { return fullFlushes_; }
  bool lastFlushFull() const { return lastFlushFull_; }
  // Whether a stop or a tear has cut the power.
  bool stopped() const { return stopped_; }

 protected:
  ssize_t sysPwrite(int fd, const void* buf, size_t len, off_t offset) override {
    const uint64_t n = ++writeCalls_;
    if (stopped_) return static_cast<ssize_t>(len);
    if (n == stopAt_) {
      stopped_ = true;
      return static_cast<ssize_t>(len);
    }
    if (n == tearAt_) {
      stopped_ = true;
      const size_t k = std::min(tearBytes_, len);
      if (k > 0 && DiskFile::sysPwrite(fd, buf, k, offset) < 0) return -1;
      return static_cast<ssize_t>(len);
    }
    if (n == failWriteAt_) {
      errno = failWriteErr_;
      return -1;
    }
    if (n == shortAt_) {
      const size_t k = std::min(shortBytes_, len);
      return k == 0 ? 0 : DiskFile::sysPwrite(fd, buf, k, offset);
    }
    return DiskFile::sysPwrite(fd, buf, len, offset);
  }

  int sysFlush(int fd, bool full) override {
    const uint64_t n = ++flushCalls_;
    lastFlushFull_ = full;
    if (full) ++fullFlushes_;
    if (stopped_) return 0;
    if (n == failFlushAt_) {
      errno = failFlushErr_;
      return -1;
    }
    return DiskFile::sysFlush(fd, full);
  }

  ssize_t sysPread(int fd, void* buf, size_t len, off_t offset) override {
    const uint64_t n = ++readCalls_;
    if (n == failReadAt_) {
      errno = failReadErr_;
      return -1;
    }
    return DiskFile::sysPread(fd, buf, len, offset);
  }

 private:
  uint64_t writeCalls_ = 0, flushCalls_ = 0, readCalls_ = 0, fullFlushes_ = 0;
  uint64_t failWriteAt_ = 0, shortAt_ = 0, failFlushAt_ = 0, failReadAt_ = 0;
  uint64_t stopAt_ = 0, tearAt_ = 0;
  int failWriteErr_ = EIO, failFlushErr_ = EIO, failReadErr_ = EIO;
  size_t shortBytes_ = 0, tearBytes_ = 0;
  bool stopped_ = false;
  bool lastFlushFull_ = false;
};

// A Disk whose DiskFiles come from `files` (FaultyDiskFiles armed as a test needs them; plain
// DiskFiles while it is empty), and whose n-th rename (counted from 1) fails on request.
class FaultyDisk : public Disk {
 public:
  using FileMaker = std::function<std::unique_ptr<DiskFile>(const std::string& path)>;
  FileMaker files;

  void failRename(uint64_t n, int err = EIO) {
    failRenameAt_ = n;
    failRenameErr_ = err;
  }
  uint64_t renames() const { return renameCalls_; }

  std::unique_ptr<DiskFile> file(const std::string& path) override {
    return files ? files(path) : Disk::file(path);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (++renameCalls_ == failRenameAt_) return OsError::fromErrno(failRenameErr_);
    return Disk::rename(from, to);
  }

 private:
  uint64_t renameCalls_ = 0, failRenameAt_ = 0;
  int failRenameErr_ = EIO;
};

// Puts a FaultyDisk whose files come from `files` under the whole process; an empty `files`
// puts the plain disk back.
inline void useDiskFiles(FaultyDisk::FileMaker files) {
  static FaultyDisk disk;
  disk.files = std::move(files);
  Disk::install(disk.files ? &disk : nullptr);
}

}  // namespace platform
