// The start of an access to a PageFile: the header read and checked against the one this
// process knows, a file renamed or copied in its place followed, and the check before a
// commit writes anything that the file is still the one its changes were made on.
#include <cstring>
#include <typeinfo>

#include "driver/internal_check.h"
#include "driver/pagefile/page_file.h"

namespace larkspur {

bool PageFile::readHeader(Header& into, size_t& got) {
  ++stats_.headerReads;
  got = disk_->read(0, into.bytes, kHeaderSize);
  return got == kHeaderSize && into.magicOk();
}

void PageFile::writeHeaderAt(uint64_t offset, const Header& h) {
  disk_->write(offset, h.bytes, kHeaderSize);
  if (offset == 0) {
    diskHeader_ = h;
    viewKnown_ = false;  // the view's check was made against the header before
  }
}

uint64_t PageFile::mapped(uint64_t home) const {
  if (logMap_.empty()) return home;
  auto it = logMap_.find(home);
  return it == logMap_.end() ? home : it->second;
}

int PageFile::refresh() {
  if (inMemory_) return 0;
  // A file changed under a commit of this process is no longer one it can work on.
  if (changedUnder_) return 1;
  if (checked_) return 0;
  if (lockPerAccess_) {
    // Nothing of the file is in use yet: the wait may let the message queue run and ask.
    if (!(readMode_ ? takeReaderLock(/*interactive=*/true) : takeWriterLock(/*interactive=*/true)))
      return kGaveUpWaiting;
    checked_ = true;
  } else if (headerValid_) {
    return 0;
  }
  // Changes of this process that await their commit are the current state.
  if (dirty_ && headerValid_) return 0;
  if (int rc = followPath()) return rc;
  Header disk;
  size_t got = 0;
  bool ok = readHeader(disk, got);
  if (got == 0) {
    // A new, empty file; but one this open has seen committed was cut to nothing.
    if (seenCommitted_) return 1;
    disk.setFresh();
  } else if (!ok || !longEnoughFor(disk)) {
    return 1;
  } else if (unchangedOnDisk(disk)) {
    // Nothing committed since this process last looked. A pending log on disk is never
    // "nothing": a station that died after its first pass leaves the old change count in
    // the header, and its log must be replayed before anyone commits over it. Pages read
    // through a log map are re-read once the log has been applied.
    return 0;
  }
  // A header that no commit leads to from the one known: the file was replaced.
  if (headerValid_ && disk.changeCount() <= diskHeader_.changeCount()) ++replacements_;
  ++reloads_;
  // Every new header this process takes from the disk (here, or from a log applied below)
  // passes this point: the view's check was made against the header before.
  viewKnown_ = false;
  dropAll();
  logMap_.clear();
  header_ = disk;
  diskHeader_ = disk;
  seenCommitted_ = seenCommitted_ || disk.changeCount() > 0;
  headerValid_ = true;
  if (header_.committedEnd() == header_.logEnd()) {
    // With a log pending, the header at 0 may be a torn mixture of two headers; the logged
    // header replaces it and is checked instead.
    require(header_.regionsSound(), Check::BadHeaderRegions);
    return 0;
  }
  return replayOrAbandonLog();
}

int PageFile::refreshForRead() {
  if (inMemory_ || checked_ || !lockPerAccess_ || !readMode_ || dirty_ || !headerValid_ ||
      !logMap_.empty())
    return refresh();
  // Without the reader lock a commit of another process may be under way. Its home pages
  // are written only after the header at 0 points at its log (both ends apart) and until
  // the header with the raised change count is in place, so a header read at any moment of
  // it, even one torn between two of those writes, either shows a log or a higher count, or
  // was read before any page of the cache's state was overwritten. The cache never reads the
  // file in this state (load() takes the lock first).
  // On a local file system the header is looked at through its mapping: the same bytes
  // the read below would return, at no system call, and the file's last committed byte
  // still there (see HeaderView). The check the view remembers was made against the header
  // this process knows now: any other header taken from the disk or written at 0 forgets it
  // (viewKnown_), so the view's 512 bytes are the one comparison left.
  if (viewKnown_ && view_.unchanged(viewRaw_.bytes, viewFor_.committedEnd())) {
    checked_ = true;
    lockless_ = true;
    return 0;
  }
  Header before;
  const bool viewed = prepareView() && view_.copyHeader(before.bytes);
  Header disk;
  size_t got = 0;
  if (!readHeader(disk, got) || !unchangedOnDisk(disk) || !longEnoughFor(disk)) return refresh();
  if (viewed) rememberView(before, disk);
  checked_ = true;
  lockless_ = true;
  return 0;
}

bool PageFile::prepareView() {
  if (!viewTried_) {
    viewTried_ = true;
    if (typeid(*disk_) == typeid(platform::DiskFile)) view_.attach(disk_->handle());
  }
  if (view_.kind() == HeaderView::Kind::Mapped && !view_.usable()) view_.remap();
  return view_.usable();
}

void PageFile::rememberView(const Header& before, const Header& disk) {
  Header after;
  viewKnown_ = view_.copyHeader(after.bytes) &&
               std::memcmp(after.bytes, before.bytes, kHeaderSize) == 0 &&
               view_.mapTail(disk.committedEnd());
  if (!viewKnown_) return;
  viewRaw_ = before;
  viewFor_ = disk;
}

void PageFile::forgetView() {
  view_.detach();
  viewTried_ = false;
  viewKnown_ = false;
}

int PageFile::followPath() {
  switch (disk_->pathNames(name_)) {
    case platform::DiskFile::PathNames::ThisFile: return 0;
    case platform::DiskFile::PathNames::Nothing:
      // The file was removed: what this open reads is no longer anyone's file. Reads without
      // the lock must not go on serving it either.
      headerValid_ = false;
      return 1;
    case platform::DiskFile::PathNames::AnotherFile: break;
  }
  // Another file was put in this one's place (a rename over it, or a copy made beside it and
  // renamed): open that one, under the same lock, and read it as a replaced file.
  bool reader = readerLocked_, writer = writerLocked_;
  releaseAccessLock();
  forgetView();  // the view shows the file that was here
  headerValid_ = false;
  ++replacements_;
  seenCommitted_ = false;
  if (disk_->open(name_, mode_ & ~(platform::OpenMode::Create | platform::OpenMode::Truncate)))
    return 1;  // tried again at the next access
  if (writer && !takeWriterLock(/*interactive=*/true)) return kGaveUpWaiting;
  if (reader && !takeReaderLock(/*interactive=*/true)) return kGaveUpWaiting;
  return 0;
}

int PageFile::checkBeforeWrite() {
  if (changedUnder_ || disk_->pathNames(name_) != platform::DiskFile::PathNames::ThisFile)
    return kInvalidFile;
  Header disk;
  size_t got = 0;
  bool ok = readHeader(disk, got);
  if (got == 0 && !seenCommitted_ && diskHeader_.changeCount() == 0) return 0;  // a new file
  bool same = ok && std::memcmp(disk.bytes, diskHeader_.bytes, kHeaderSize) == 0;
  return same && longEnoughFor(disk) ? 0 : kInvalidFile;
}

}  // namespace larkspur
