// PageFile: opening, the page cache, page loading, header refresh and log replay, locks.
// Placement of pages in size classes is in placement.cpp, the commit in commit.cpp.
#include "driver/pagefile/page_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "driver/internal_check.h"
#include "driver/lkfbt/cursor.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/pagefile/rle.h"

namespace larkspur {

using platform::OpenMode::AccessMask;
using platform::OpenMode::ShareMask;

namespace {
constexpr size_t kTrimFloor = 20;

inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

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
  std::vector<Cursor*> list;
  list.swap(cursors);
  for (Cursor* c : list) c->detachFromPage();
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
  std::fill(&hints_[0][0], &hints_[0][0] + kHints * kHintWays, kNoHint);
}

PageFile::~PageFile() {
  if (opened_) close();
  dropAll();
}

int PageFile::open(const std::string& name, const std::string& owner, unsigned mode) {
  if (opened_) close();
  name_ = name;
  mode_ = mode;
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
    disk_->close();
  }
  dropAll();
  opened_ = false;
  inMemory_ = false;
  headerValid_ = false;
}

// ---- cache ----------------------------------------------------------------------------

Page* PageFile::lookup(int32_t number) const {
  for (Page* p = buckets_[bucketOf(number)]; p; p = p->hashNext)
    if (p->number == number) return p;
  return nullptr;
}

void PageFile::hashIn(Page* p) {
  if (++hashed_ > buckets_.size()) growBuckets();
  Page*& head = buckets_[bucketOf(p->number)];
  p->hashNext = head;
  head = p;
}

void PageFile::hashOut(Page* p) {
  for (Page** link = &buckets_[bucketOf(p->number)]; *link; link = &(*link)->hashNext) {
    if (*link == p) {
      *link = p->hashNext;
      p->hashNext = nullptr;
      --hashed_;
      return;
    }
  }
}

void PageFile::growBuckets() {
  std::vector<Page*> old(buckets_.size() * 2, nullptr);
  old.swap(buckets_);
  for (Page* head : old) {
    for (Page* p = head; p;) {
      Page* next = p->hashNext;
      Page*& into = buckets_[bucketOf(p->number)];
      p->hashNext = into;
      into = p;
      p = next;
    }
  }
}

void PageFile::rehash(Page* p, int32_t number) {
  hashOut(p);
  p->number = number;
  hashIn(p);
}

void PageFile::listUnlink(Page* p) {
  Page*& head = p->dirty ? dirtyHead_ : cleanHead_;
  Page*& tail = p->dirty ? dirtyTail_ : cleanTail_;
  (p->prev ? p->prev->next : head) = p->next;
  (p->next ? p->next->prev : tail) = p->prev;
  p->prev = p->next = nullptr;
  --(p->dirty ? dirtyCount_ : cleanCount_);
  (p->dirty ? dirtyBytes_ : cleanBytes_) -= p->cachedBytes;
  p->cachedBytes = 0;
}

void PageFile::pushClean(Page* p) {
  p->dirty = false;
  p->prev = cleanTail_;
  p->next = nullptr;
  (cleanTail_ ? cleanTail_->next : cleanHead_) = p;
  cleanTail_ = p;
  ++cleanCount_;
  p->cachedBytes = p->fullSize;
  cleanBytes_ += p->cachedBytes;
}

void PageFile::pushDirty(Page* p) {
  p->dirty = true;
  p->prev = dirtyTail_;
  p->next = nullptr;
  (dirtyTail_ ? dirtyTail_->next : dirtyHead_) = p;
  dirtyTail_ = p;
  ++dirtyCount_;
  p->cachedBytes = p->fullSize;
  dirtyBytes_ += p->cachedBytes;
}

void PageFile::touch(Page* p) {
  ++clock_;
  if (!p->dirty && p != cleanTail_) {
    listUnlink(p);
    pushClean(p);
  } else if (!p->dirty && p->cachedBytes != p->fullSize) {
    // Loaded since it was listed: count its real size.
    cleanBytes_ += p->fullSize;
    cleanBytes_ -= p->cachedBytes;
    p->cachedBytes = p->fullSize;
  }
  p->lastUse = clock_;
}

// Least recently used clean pages go first, while the clean pages exceed the limit; the 20
// used last always stay.
void PageFile::trim() {
  while (cleanCount_ >= kTrimFloor && cleanBytes_ > cacheLimit_) evict(cleanHead_);
}

void PageFile::drop(Page* p) {
  if (p->dirty && !p->image.empty()) {
    // Written home: its entries are the file's. The image is rebuilt when it changes again.
    listUnlink(p);
    p->compressed = u16(p->image.data() + 4) < u16(p->image.data() + 6);
    std::vector<uint8_t>().swap(p->image);
    p->created = p->lastUse = clock_;
    pushClean(p);
    return;
  }
  evict(p);
}

void PageFile::evict(Page* p) {
  p->detachCursors();
  hashOut(p);
  listUnlink(p);
  delete p;
}

void PageFile::dropAll() {
  for (Page*& head : buckets_) {
    while (head) evict(head);
  }
  std::fill(&hints_[0][0], &hints_[0][0] + kHints * kHintWays, kNoHint);
  freedSlots_.clear();
  rootCreated_ = false;
}

Page* PageFile::page(int32_t number) {
  trim();
  Page* p = lookup(number);
  if (!p) {
    p = new Page;
    p->number = number;
    p->created = p->lastUse = clock_;
    hashIn(p);
    pushClean(p);
  }
  if (!p->loaded) load(p);
  touch(p);
  return p;
}

Page* PageFile::leafHint(const uint8_t* key, size_t len, int way) {
  int32_t number = hints_[hintOf(key, len)][way];
  if (number == kNoHint) return nullptr;
  Page* p = lookup(number);
  if (!p || !p->loaded || p->level != 0 || p->entries.count() == 0) return nullptr;
  touch(p);
  return p;
}

void PageFile::rememberLeaf(const uint8_t* key, size_t len, const Page* leaf) {
  int32_t* ways = hints_[hintOf(key, len)];
  if (ways[0] == leaf->number) return;
  ways[1] = ways[0];
  ways[0] = leaf->number;
}

Page* PageFile::newPage(uint8_t level) {
  Page* p = new Page;
  p->number = --tempCounter_;
  p->level = level;
  p->loaded = true;
  p->created = p->lastUse = clock_;
  hashIn(p);
  pushDirty(p);
  dirty_ = true;
  return p;
}

Page* PageFile::rootPage() {
  if (header_.changeCount() == 0 && !rootCreated_) {
    // A new file: its first root holds the minimum entry (empty key, no data). Creating it
    // alone does not make the file dirty, so merely reading a new file writes nothing.
    bool wasDirty = dirty_;
    Page* p = newPage(0);
    Node* minimum = newNode(nullptr, 0, 0);
    p->entries.insert(minimum);
    p->fullSize += p->entryBytes(minimum);
    header_.setRoot(p->number);
    rootCreated_ = true;
    dirty_ = wasDirty;
    touch(p);
    return p;
  }
  return page(header_.root());
}

void PageFile::setDirty(Page* p) {
  require(!lockless_, Check::ChangeWithoutLock);
  if (!p->dirty) {
    listUnlink(p);
    pushDirty(p);
  } else if (p->cachedBytes != p->fullSize) {
    // Changed again: count its size now.
    dirtyBytes_ += p->fullSize;
    dirtyBytes_ -= p->cachedBytes;
    p->cachedBytes = p->fullSize;
  }
  dirty_ = true;
}

void PageFile::markDirty(Page* p) {
  setDirty(p);
  p->image.clear();
}

void PageFile::freePage(Page* p) {
  if (p->number >= 0) freedSlots_.push_back(p->number);
  evict(p);
  dirty_ = true;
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

void PageFile::load(Page* p) {
  if (lockless_ && p->number >= 0) {
    // A read without the reader lock needs a page from the file: take the lock, and go on
    // only if the file is still the one the cached pages came from.
    lockless_ = false;
    takeReaderLock();
    Header disk;
    size_t got = 0;
    if (!readHeader(disk, got) || !unchangedOnDisk(disk) || !longEnoughFor(disk))
      throw SnapshotChanged{};
  }
  p->loaded = true;
  if (p->number < 0) return;  // a page that exists only in memory starts empty
  int k = header_.classOf(p->number);
  require(k != 0, Check::PageInNoRegion);
  uint32_t size = uint32_t(k) * kUnit;
  std::vector<uint8_t> buf(size);
  size_t got = disk_->read(mapped(pageOffset(p->number)), buf.data(), size);
  ++stats_.pagesRead;
  require(got == size, Check::StoredSizeMismatch);
  const uint8_t* b = buf.data();
  uint16_t stored = u16(b + 4), expanded = u16(b + 6), full = u16(b + 8), count = u16(b + 10);
  uint8_t level = b[12];
  require(roundUnits(stored) == uint32_t(k), Check::StoredSizeMismatch);
  require(u32(b) == uint32_t(pageOffset(p->number)), Check::BadImageHeader);
  uint32_t area = kPageHeader + (level ? 4u * count : 0u);
  require(area <= stored && stored <= expanded, Check::BadImageHeader);
  std::vector<uint8_t> plain;
  const uint8_t* entries = b + area;
  if (stored < expanded) {
    plain.resize(expanded - area);
    require(rleExpand(b + area, stored - area, plain.data(), plain.size()),
            Check::BadCompressedImage);
    entries = plain.data();
  }
  p->level = level;
  p->compressed = stored < expanded;
  std::vector<Node*> nodes;
  nodes.reserve(count);
  // The full size counts 5 packing bytes per entry (and 4 for its child at level > 0) beside
  // the entry's own bytes; a damaged header only makes the block too small or too large.
  const size_t perEntry = 5u + (level ? 4u : 0u);
  const size_t overhead = kPageHeader + perEntry * count;
  NodeBlock block(count, full > overhead ? full - overhead : 0);
  EntryUnpacker un(entries, expanded - area);
  uint32_t computed = kPageHeader;
  for (uint32_t i = 0; i < count; ++i) {
    bool ok = un.next();
    if (ok && !nodes.empty()) {
      const Node* prev = nodes.back();
      ok = compareKeys(prev->bytes(), prev->keyLen, un.bytes(), un.keyLen()) < 0;
    }
    if (!ok) {
      for (Node* n : nodes) freeNode(n);
      internalError(Check::BadPackedEntries);
    }
    int32_t child = level ? int32_t(u32(b + kPageHeader + 4 * i)) : 0;
    nodes.push_back(block.newNode(un.bytes(), un.total(), un.keyLen(), child));
    computed += un.total() + 5u + (level ? 4u : 0u);
  }
  if (!un.atEnd() || computed != full) {
    for (Node* n : nodes) freeNode(n);
    internalError(un.atEnd() ? Check::BadImageHeader : Check::EntriesPastExpandedSize);
  }
  p->entries.buildBalanced(nodes);
  p->fullSize = full;
}

void PageFile::readStoredImage(Page* p) {
  int k = header_.classOf(p->number);
  if (k == 0) return;
  std::vector<uint8_t>& img = p->image;
  img.resize(size_t(k) * kUnit);
  size_t got = disk_->read(mapped(pageOffset(p->number)), img.data(), img.size());
  const uint8_t* b = img.data();
  // Anything but the image this page was loaded from is rebuilt instead.
  bool same = got == img.size() && u32(b) == uint32_t(pageOffset(p->number)) &&
              roundUnits(u16(b + 4)) == uint32_t(k) && u16(b + 8) == p->fullSize &&
              u16(b + 10) == p->entries.count() && b[12] == p->level;
  if (!same) std::vector<uint8_t>().swap(img);
}

// ---- header, refresh, log -------------------------------------------------------------

bool PageFile::readHeader(Header& into, size_t& got) {
  got = disk_->read(0, into.bytes, kHeaderSize);
  return got == kHeaderSize && into.magicOk();
}

void PageFile::writeHeaderAt(uint64_t offset, const Header& h) {
  disk_->write(offset, h.bytes, kHeaderSize);
  if (offset == 0) diskHeader_ = h;
}

uint64_t PageFile::mapped(uint64_t home) const {
  if (logMap_.empty()) return home;
  auto it = logMap_.find(home);
  return it == logMap_.end() ? home : it->second;
}

int PageFile::refresh() {
  if (inMemory_) return 0;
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
  Header disk;
  size_t got = 0;
  if (!readHeader(disk, got) || !unchangedOnDisk(disk) || !longEnoughFor(disk)) return refresh();
  checked_ = true;
  lockless_ = true;
  return 0;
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
  if (disk_->pathNames(name_) != platform::DiskFile::PathNames::ThisFile) return 36;
  Header disk;
  size_t got = 0;
  bool ok = readHeader(disk, got);
  if (got == 0 && !seenCommitted_ && diskHeader_.changeCount() == 0) return 0;  // a new file
  bool same = ok && std::memcmp(disk.bytes, diskHeader_.bytes, kHeaderSize) == 0;
  return same && longEnoughFor(disk) ? 0 : 36;
}

int PageFile::replayOrAbandonLog() {
  // Map every logged image to its home; the logged header becomes the memory header.
  struct Logged {
    uint64_t home, at;
    uint32_t size;
  };
  std::vector<Logged> log;
  const uint64_t logStart = header_.committedEnd();
  uint64_t at = logStart, end = header_.logEnd();
  bool haveHeader = false;
  while (at < end) {
    uint8_t head[kHeaderSize];
    size_t got = disk_->read(at, head, kHeaderSize);
    require(got >= kUnit, Check::BadLogImage);
    uint64_t home = u32(head);
    uint32_t size = roundUnits(u16(head + 4)) * kUnit;
    // A page is logged only when its home lies inside the file as committed before the log,
    // so copying the log home never writes over the log itself.
    bool homeOk = home == 0 ? size == kHeaderSize
                            : home >= kHeaderSize && (home - kHeaderSize) % kUnit == 0 &&
                                  home + size <= logStart;
    require(homeOk && size > 0 && size <= kMaxPageBytes && at + size <= end, Check::BadLogImage);
    log.push_back({home, at, size});
    logMap_[home] = at;
    if (home == 0) {
      haveHeader = true;
      std::memcpy(header_.bytes, head, kHeaderSize);
    }
    at += size;
  }
  require(haveHeader && header_.magicOk(), Check::BadLogImage);
  require(header_.regionsSound(), Check::BadHeaderRegions);
  // An error latched by an earlier failed commit (already reported) must not skip the
  // writes below.
  disk_->clearError();

  bool rollBack = rollBackDecider_ ? rollBackDecider_(*this) : false;
  if (rollBack) {
    dropAll();
    logMap_.clear();
    size_t got = 0;
    if (!readHeader(header_, got)) return 1;
    diskHeader_ = header_;
    if (!readOnly()) {
      uint32_t used = header_.usedEnd();
      header_.setCommittedEnd(used);
      header_.setLogEnd(used);
      writeHeaderAt(0, header_);
      disk_->flush();
    }
    return 0;
  }
  if (readOnly()) return 0;  // read through the log map; the file stays as it is

  // Roll forward: copy every logged image home, then mark the log as applied.
  dropAll();
  logMap_.clear();
  bool hadReader = readerLocked_;
  if (lockPerAccess_ && !writerLocked_) takeWriterLock();
  std::vector<uint8_t> buf(kMaxPageBytes);
  for (const Logged& l : log) {
    if (l.home == 0) continue;  // the header goes last, below
    disk_->read(l.at, buf.data(), kUnit);
    uint32_t size = roundUnits(u16(buf.data() + 4)) * kUnit;
    // The image must still be the one mapped above: its size bounds the read into `buf`.
    require(u32(buf.data()) == l.home && size == l.size, Check::BadLogImage);
    if (size > kUnit) disk_->read(l.at + kUnit, buf.data() + kUnit, size - kUnit);
    disk_->write(u32(buf.data()), buf.data(), size);
  }
  // As at the end of a commit: first the new header with its ends still enclosing the log
  // (torn, it is a mixture of two headers that both point at the log), then, once the pages
  // are on the device, the same header with the log marked as applied.
  header_.setCommittedEnd(uint32_t(logStart));
  header_.setLogEnd(uint32_t(end));
  writeHeaderAt(0, header_);
  disk_->flush();  // the pages are home before the header says that no log is pending
  uint32_t used = header_.usedEnd();
  header_.setCommittedEnd(used);
  header_.setLogEnd(used);
  writeHeaderAt(0, header_);
  disk_->flush();
  if (lockPerAccess_ && readMode_ && hadReader) {
    releaseAccessLock();
    takeReaderLock();
  }
  int err = disk_->error();
  disk_->clearError();
  if (err) {
    headerValid_ = false;
    return 1;
  }
  return 0;
}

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
  if (headerValid_ && !dirty_ && header_.committedEnd() == header_.logEnd() && logMap_.empty() &&
      disk_->length() > header_.usedEnd())
    rc = disk_->setLength(header_.usedEnd());
  releaseAccessLock();
  return rc;
}

// ---- locks ----------------------------------------------------------------------------

PageFile::LockWait& PageFile::lockWait() {
  static LockWait wait;
  return wait;
}

bool PageFile::waitForLock(uint64_t offset, uint64_t length, bool interactive) {
  // Attempts that fail at once, with the message queue let run between them when the wait
  // is interactive: a blocking lock call would freeze the program's windows for as long as
  // the other station holds the file. The pause between attempts grows from 50 microseconds
  // to half a millisecond, so that a lock released for a moment between two accesses of a
  // busy station is still taken (with longer pauses readers waiting on a writer that
  // commits again and again got in a third as often as in a blocking wait); after a second
  // of waiting, to 10 ms.
  const LockWait& hooks = lockWait();
  uint32_t start = platform::tickCount(), askedAt = start;
  for (uint32_t pause = 50;;) {
    if (disk_->lock(offset, length, /*wait=*/false) == platform::LockResult::Ok) return true;
    if (interactive && hooks.pump) hooks.pump();
    uint32_t now = platform::tickCount();
    pause = std::min<uint32_t>(pause * 2, now - start < 1000 ? 500 : 10000);
    if (interactive && hooks.keepWaiting && now - askedAt >= kAskAfterMs) {
      if (!hooks.keepWaiting(name_.c_str(), (now - start) / 1000)) return false;
      askedAt = platform::tickCount();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pause));
  }
}

bool PageFile::takeReaderLock(bool interactive) {
  if (readerLocked_ || writerLocked_) return true;
  uint32_t& slot = disk_->lockSlot();
  for (uint32_t misses = 0;; ++misses) {
    slot %= kReaderSlots;  // every reader slot lies inside the writer's range
    if (misses > 0 && misses % kReaderSlots == 0) {
      // After a whole round of taken slots a writer holds the range: wait on one slot.
      if (!waitForLock(kLockBase + slot, 1, interactive)) return false;
      break;
    }
    if (disk_->lock(kLockBase + slot, 1, false) == platform::LockResult::Ok) break;
    ++slot;
  }
  readerSlot_ = slot;
  readerLocked_ = true;
  return true;
}

bool PageFile::takeWriterLock(bool interactive) {
  if (writerLocked_) return true;
  if (readerLocked_) releaseAccessLock();
  if (!waitForLock(kLockBase, kWriterLockLength, interactive)) return false;
  writerLocked_ = true;
  return true;
}

bool PageFile::recordLockedElsewhere(uint64_t byte) {
  if (!writerLocked_) return disk_->lockedElsewhere(byte);
  if (noRecordLocks_) return false;
  // Record numbers are 32 bits: their lock bytes are the 2^32 bytes from the base.
  if (!disk_->lockedElsewhere(kRecordLockBase, uint64_t(1) << 32)) {
    noRecordLocks_ = true;
    return false;
  }
  return disk_->lockedElsewhere(byte);
}

void PageFile::releaseAccessLock() {
  noRecordLocks_ = false;
  if (writerLocked_)
    disk_->unlock(kLockBase, kWriterLockLength);
  else if (readerLocked_)
    disk_->unlock(kLockBase + readerSlot_, 1);
  writerLocked_ = readerLocked_ = false;
}

}  // namespace larkspur
