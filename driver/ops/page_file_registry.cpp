// The registry of open page files.
#include "driver/ops/page_file_registry.h"

#include <unistd.h>

#include "driver/txn/transaction.h"
#include "platform/os/disk.h"
#include "platform/os/file_ops.h"

namespace larkspur {

using platform::OpenMode::AccessMask;

std::string fullDiskPath(const std::string& file) { return platform::absolutePath(file); }

PageFileRegistry& pageFiles() {
  static PageFileRegistry registry;
  return registry;
}

int PageFileRegistry::acquire(const std::string& path, const std::string& owner, unsigned mode,
                              PageFile*& out) {
  // A process forked from this one shares the descriptors of its open files, and with them
  // their locks: it must open the file itself to take locks of its own.
  const int self = int(::getpid());
  for (Entry& e : entries_) {
    if (e.path != path || e.process != self) continue;
    bool wantWrite = (mode & AccessMask) != 0, hasWrite = (e.mode & AccessMask) != 0;
    if (wantWrite && !hasWrite) {
      // The file was opened for reading only: open it again for writing, in the same page
      // file object, which the tables already open keep pointing at. Should that fail, the
      // file is opened for reading as before.
      unsigned reopen = mode & ~(platform::OpenMode::Truncate | platform::OpenMode::Create |
                                 platform::OpenMode::CreateNew);
      e.pf->close();
      if (int rc = e.pf->open(path, owner, reopen)) {
        e.pf->open(path, owner, e.mode);
        return rc;
      }
      e.mode = reopen;
    }
    ++e.uses;
    out = e.pf.get();
    return 0;
  }
  // Files found with a pending log are recovered as their transaction marker says.
  installRecovery();
  auto pf = std::make_unique<PageFile>(platform::Disk::current().file(path));
  if (int rc = pf->open(path, owner, mode)) return rc;
  out = pf.get();
  entries_.push_back(Entry{path, std::move(pf), mode, 1, self});
  return 0;
}

void PageFileRegistry::release(PageFile* pf) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].pf.get() != pf) continue;
    if (--entries_[i].uses == 0) {
      transaction().forget(pf);
      entries_[i].pf->close();
      entries_.erase(entries_.begin() + long(i));
    }
    return;
  }
}

}  // namespace larkspur
