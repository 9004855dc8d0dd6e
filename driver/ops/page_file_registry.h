// The engine's open page files, one per disk file, shared by every table stored in it.
//
// A table opened on a disk file that is already open in this process takes the same PageFile
// and counts one more use; the last release closes it. The disk file under a new PageFile comes
// from the disk in use (platform/os/disk.h): a plain DiskFile unless a test installed a disk
// that injects faults, which then reaches every operation of the entry function.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "driver/pagefile/page_file.h"
#include "platform/os/disk_file.h"

namespace larkspur {

class PageFileRegistry {
 public:
  // The page file of `path`, opened with `mode` when it is not open yet. A table opened for
  // writing on a file first opened for reading reopens it for writing. 0 or an error code.
  int acquire(const std::string& path, const std::string& owner, unsigned mode, PageFile*& out);
  void release(PageFile* pf);
  size_t openFiles() const { return entries_.size(); }

 private:
  struct Entry {
    std::string path;
    std::unique_ptr<PageFile> pf;
    unsigned mode = 0;
    int uses = 0;
    int process = 0;  // the process that opened it: a forked child opens the file anew
  };
  std::vector<Entry> entries_;
};

PageFileRegistry& pageFiles();
// The full path of a disk file name, as the registry knows the file.
std::string fullDiskPath(const std::string& file);

}  // namespace larkspur
