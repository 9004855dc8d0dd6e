// PageFile: the header's region tables, opening and closing, the number counter, and the
// start and end of an access. The page cache is in page_cache.cpp, reading pages in
// page_load.cpp, the header check at the start of an access in refresh.cpp, replaying or
// abandoning a pending log in log_replay.cpp, the access locks in locks.cpp, placement of
// pages in size classes in placement.cpp, the commit in commit.cpp.
#include "driver/pagefile/page_file.h"

#include <algorithm>
#include <cstring>

#include "driver/internal_check.h"

namespace larkspur {

using platform::OpenMode::ShareMask;

// ---- Header ---------------------------------------------------------------------------

void Header::setFresh() {
  std::memset(bytes, 0, sizeof bytes);
  bytes[4] = kHeaderSize & 0xFF;
  bytes[5] = kHeaderSize >> 8;
  bytes[14] = 0x6C;
  bytes[15] = 0x41;
  bytes[16] = 0x72;
  bytes[17] = 0x4B;
}

uint32_t Header::usedEnd() const {
  for (int k = kMaxClass; k >= 1; --k)
    if (start(k) != end(k)) return uint32_t(end(k)) * kUnit + kHeaderSize;
  return kHeaderSize;
}

bool Header::regionsSound() const {
  if (start(0) != 0 || end(0) != 0) return false;
  int32_t below = 0;  // end of the highest non-empty region so far
  for (int k = 1; k <= kMaxClass; ++k) {
    int32_t s = start(k), e = end(k);
    if (s < 0 || e < s || (e - s) % k != 0) return false;
    if (s == e) continue;
    if (s < below) return false;
    below = e;
  }
  return uint64_t(below) * kUnit + kHeaderSize <= UINT32_MAX;
}

int Header::classOf(int32_t number) const {
  if (number < 0) return 0;
  for (int k = 1; k <= kMaxClass; ++k) {
    int32_t s = start(k), e = end(k);
    if (s <= number && number < e) return (number - s) % k == 0 ? k : 0;
  }
  return 0;
}

// ---- Page -----------------------------------------------------------------------------

void Page::recomputeFullSize() {
  uint32_t size = kPageHeader;
  entries.forEach([&](const Node* n) { size += entryBytes(n); });
  fullSize = size;
}

void Page::detachCursors() {
  std::vector<PageCursor*> list;
  list.swap(cursors);
  for (PageCursor* c : list) c->detachFromPage();
}

// ---- PageFile: open and close ---------------------------------------------------------

namespace {
PageFile::RollBackDecider& defaultDecider() {
  static PageFile::RollBackDecider decider;
  return decider;
}
}  // namespace

void PageFile::setDefaultRollBackDecider(RollBackDecider d) { defaultDecider() = std::move(d); }

PageFile::PageFile(std::unique_ptr<platform::DiskFile> disk)
    : disk_(std::move(disk)), rollBackDecider_(defaultDecider()) {
  if (!disk_) disk_ = std::make_unique<platform::DiskFile>();
}

PageFile::~PageFile() {
  if (opened_) close();
  dropAll();
}

int PageFile::open(const std::string& name, const std::string& owner, unsigned mode) {
  if (opened_) close();
  name_ = name;
  mode_ = mode;
  forgetView();
  int rc = disk_->open(name, mode);
  if (rc) return rc;
  disk_->setOwner(owner);
  unsigned share = mode & ShareMask;
  if (disk_->lockingAvailable()) {
    // Others may write: lock around every access. Others may only read: lock while pages
    // are written home.
    lockPerAccess_ = share == platform::OpenMode::DenyNone || share == platform::OpenMode::DenyRead;
    lockAtCommit_ = share == platform::OpenMode::DenyWrite;
  } else {
    // Without byte-range locks a shared open is as good as an exclusive one.
    lockPerAccess_ = lockAtCommit_ = false;
  }
  opened_ = true;
  inMemory_ = false;
  headerValid_ = false;
  seenCommitted_ = false;
  changedUnder_ = false;
  checked_ = false;
  readMode_ = true;
  dirty_ = false;
  rc = refresh();
  releaseAccessLock();
  checked_ = false;
  if (rc) {
    opened_ = false;
    disk_->close();
    dropAll();
    return accessFailure(rc);
  }
  return 0;
}

void PageFile::openInMemory() {
  if (opened_) close();
  name_.clear();
  mode_ = platform::OpenMode::ReadWrite | platform::OpenMode::DenyAll;
  opened_ = inMemory_ = true;
  headerValid_ = true;
  header_.setFresh();
}

void PageFile::close() {
  if (!opened_) return;
  if (!inMemory_) {
    if (dirty_) commit();
    truncate(/*waitForOthers=*/false);
    releaseAccessLock();
    forgetView();
    disk_->close();
  }
  dropAll();
  opened_ = false;
  inMemory_ = false;
  headerValid_ = false;
}

uint32_t PageFile::nextNumber() {
  uint8_t* b = header_.bytes + 20;
  for (int i = 3; i >= 0; --i)
    if (++b[i] != 0) break;
  require(b[0] < 0xFE, Check::CounterExhausted);
  dirty_ = true;
  return header_.lastNumber();
}

void PageFile::raiseNumber(uint32_t atLeast) {
  if (atLeast <= header_.lastNumber()) return;
  require((atLeast >> 24) < 0xFE, Check::CounterExhausted);
  uint8_t* b = header_.bytes + 20;
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(atLeast >> (24 - 8 * i));
  dirty_ = true;
}

// ---- accesses -----------------------------------------------------------------------

void PageFile::beginWrite() {
  if (inMemory_) return;
  if (lockless_) {
    lockless_ = false;
    checked_ = false;
  }
  if (readMode_ && readerLocked_) {
    releaseAccessLock();
    checked_ = false;
  }
  if (readMode_ && lockPerAccess_) checked_ = false;
  readMode_ = false;
}

int PageFile::endAccess() {
  int rc = commit();
  releaseAccessLock();
  checked_ = false;
  lockless_ = false;
  readMode_ = true;
  return rc;
}

void PageFile::discard() {
  lockless_ = false;
  dropAll();
  logMap_.clear();
  headerValid_ = false;
  checked_ = false;
  dirty_ = false;
}

int PageFile::truncate(bool waitForOthers) {
  if (inMemory_ || !opened_ || readOnly()) return 0;
  // The length is set under the writer lock, from a header that has no log pending, so a
  // log or new pages of another process are never cut off.
  if (lockPerAccess_ && !writerLocked_) {
    releaseAccessLock();
    if (waitForOthers
            ? !takeWriterLock(/*interactive=*/true)
            : disk_->lock(kLockBase, kWriterLockLength, false) != platform::LockResult::Ok)
      return 0;  // the file stays as long as it is
    writerLocked_ = true;
    Header disk;
    size_t got = 0;
    if (!readHeader(disk, got) || !unchangedOnDisk(disk)) {
      releaseAccessLock();
      return 0;  // another process changed the file; its own close will trim it
    }
  }
  int rc = 0;
  // After a discard the memory header no longer says what is on disk (a failed second pass
  // leaves the header on disk pointing at a log behind the used space): cut nothing then.
  // Only ever cut: a new file closed before its first commit has no header on disk yet, and
  // lengthening it to 512 zero bytes would leave a file without magic that no longer opens.
  // Never below the committed end the header names either: a header that names more than its
  // regions use (damaged, or never committed) would be left longer than its file, which then
  // no longer opens.
  const uint64_t keep = std::max(header_.usedEnd(), header_.committedEnd());
  if (headerValid_ && !dirty_ && header_.committedEnd() == header_.logEnd() && logMap_.empty() &&
      disk_->length() > keep)
    rc = disk_->setLength(keep);
  releaseAccessLock();
  return rc;
}

}  // namespace larkspur
