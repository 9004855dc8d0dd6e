// The two-pass commit.
//
// First pass: every dirty page gets its image and its place; images whose home lies inside
// the file as committed so far (below the old end) are written behind the committed end as a
// log, followed by the new header; pages beyond the old end go straight home. Then
//   flush 1  the log is on the device before anything points at it;
//   header   the old header, with its two ends now enclosing the log, is written at 0;
//   flush 2  that header is on the device before any page is overwritten at home.
// A crash from here on leaves a pending log that the next open replays.
// Second pass: the logged images are written home, and the new header with its ends still
// enclosing the log is written at 0, then
//   flush 3  the pages are on the device before a header says that no log is pending;
//   header   the new header, with both ends at the end of used space, is written at 0;
//   flush 4  that header is on the device before a later commit writes its log over the
//            area this log occupied.
// A file's very first commit writes the header of an empty file at 0 and flushes before all
// of this, so that its header is never left as zeros.
#include <cstring>

#include "driver/internal_check.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/pagefile/little_endian.h"
#include "driver/pagefile/page_file.h"
#include "driver/pagefile/rle.h"

namespace larkspur {

using le::put16;
using le::put32;

void PageFile::buildImage(Page* p) {
  uint32_t count = p->entries.count();
  uint32_t area = kPageHeader + p->childTableBytes();
  std::vector<uint8_t> plain(std::max<uint32_t>(p->fullSize, area));
  EntryPacker packer(plain.data() + area);
  p->entries.forEach([&](const Node* n) { packer.add(n->bytes(), n->total, n->keyLen); });
  uint32_t expanded = area + uint32_t(packer.size());
  require(expanded <= p->fullSize, Check::ExpandedAboveFullSize);

  std::vector<uint8_t> packed;
  uint32_t stored = expanded;
  const uint8_t* body = plain.data() + area;
  if (rleCompress(body, packer.size(), packed) &&
      roundUnits(area + uint32_t(packed.size())) < roundUnits(expanded)) {
    stored = area + uint32_t(packed.size());
    body = packed.data();
  }
  uint32_t rounded = roundUnits(stored) * kUnit;
  require(rounded <= kMaxPageBytes, Check::ImageTooLarge);
  p->image.assign(rounded, 0xB0);
  uint8_t* img = p->image.data();
  std::memset(img, 0, area);
  put16(img + 4, stored);
  put16(img + 6, expanded);
  put16(img + 8, p->fullSize);
  put16(img + 10, count);
  img[12] = p->level;
  std::memcpy(img + area, body, stored - area);
}

void PageFile::finishImage(Page* p) {
  uint8_t* img = p->image.data();
  put32(img, uint32_t(pageOffset(p->number)));
  if (p->level) {
    uint8_t* table = img + kPageHeader;
    p->entries.forEach([&](const Node* n) {
      put32(table, uint32_t(n->child));
      table += 4;
    });
  }
}

int PageFile::commit() {
  if (!dirty_) return 0;
  if (inMemory_) {
    // Nothing is written: the pages stay in memory, on the dirty list, never evicted.
    releaseFreedSlots();
    dirty_ = false;
    return 0;
  }
  if (!opened_) {
    int err = disk_->error();
    discard();
    return err;
  }
  if (beforeLoneCommit_) beforeLoneCommit_(*this);
  uint32_t oldEnd = 0;
  int rc = firstPass(oldEnd);
  if (rc) return rc;
  return secondPass(/*afterOtherWork=*/false);
}

int PageFile::commitFirstPass() {
  if (!dirty_ || inMemory_) return commit();
  if (!opened_) return commit();
  uint32_t oldEnd = 0;
  return firstPass(oldEnd);
}

int PageFile::commitSecondPass() {
  return dirty_ && opened_ && !inMemory_ ? secondPass(/*afterOtherWork=*/true) : 0;
}

int PageFile::abandonFirstPass() {
  if (inMemory_ || !opened_ || !firstPassRan_) {
    discard();
    return 0;
  }
  if (changedUnder_) {
    // Nothing more is written to a file changed under the commit: whatever log it may hold
    // must be rolled back wherever it is found.
    firstPassRan_ = false;
    discard();
    return kInvalidFile;
  }
  firstPassRan_ = false;
  // A write error latched by the first pass must not skip this write.
  disk_->clearError();
  Header h = preCommit_;
  uint32_t used = h.usedEnd();
  h.setCommittedEnd(used);
  h.setLogEnd(used);
  writeHeaderAt(0, h);
  disk_->flush();
  int err = disk_->error();
  disk_->clearError();
  discard();
  return err;
}

int PageFile::firstPass(uint32_t& oldEnd) {
  // The changes were made on the file as this process last saw it. If the file on disk is
  // no longer that file (replaced or cut short by something that ignores the locks), writing
  // them would damage the one that is there: they are dropped instead.
  if (int rc = checkBeforeWrite()) {
    discard();
    ++replacements_;  // what a table remembers of the file is looked up again
    return rc;
  }
  oldEnd = header_.usedEnd();
  if (header_.changeCount() == 0) {
    // The file's first commit: its pages go straight home behind offset 512, where nothing
    // has ever been written. Put the header of an empty file in place first, so that a crash
    // in this commit leaves a file that opens as empty, not one whose header is still zeros.
    Header empty;
    empty.setFresh();
    writeHeaderAt(0, empty);
    disk_->flush();
    if (int err = disk_->error()) {
      // Without that header on disk nothing else may be: the commit fails (a full disk).
      discard();
      return err;
    }
  }
  // The header that points at the log is the one on disk with only its two ends changed, not
  // the memory header (whose root and number counter this commit already moved): when a
  // transaction abandons the log, the file is left exactly as it was before.
  size_t got = 0;
  if (!readHeader(preCommit_, got)) preCommit_ = header_;
  firstPassRan_ = true;
  placeDirtyPages();

  uint32_t committed = std::max(header_.usedEnd(), oldEnd);
  header_.setCommittedEnd(committed);
  header_.setLogEnd(committed);
  header_.setChangeCount(header_.changeCount() + 1);
  disk_->clearError();

  uint64_t logEnd = committed;
  for (Page* p = dirtyHead_; p;) {
    Page* next = p->next;
    finishImage(p);
    uint64_t home = pageOffset(p->number);
    if (home < oldEnd) {
      disk_->write(logEnd, p->image.data(), p->image.size());
      logEnd += p->image.size();
    } else {
      disk_->write(home, p->image.data(), p->image.size());
      drop(p);
    }
    ++stats_.pagesWritten;
    p = next;
  }
  writeHeaderAt(logEnd, header_);
  logEnd += kHeaderSize;
  header_.setLogEnd(uint32_t(logEnd));

  if (int err = disk_->error()) {
    discard();
    return err;
  }
  disk_->flush();
  // The header at 0 is written only while the file is still the one this commit began on.
  if (int rc = checkStillOurs(logEnd, false)) return rc;
  Header pointer = preCommit_;
  pointer.setCommittedEnd(committed);
  pointer.setLogEnd(uint32_t(logEnd));
  writeHeaderAt(0, pointer);
  disk_->flush();
  if (int err = disk_->error()) {
    // Whether the header reached the device is unknown; the next access reads the file as
    // it is and replays the log if it did.
    discard();
    return err;
  }
  return checkStillOurs(logEnd, false);
}

int PageFile::checkStillOurs(uint64_t length, bool identity) {
  // After a failed write or flush the file does not hold what this process wrote: the commit
  // reports the disk's error where it looks at it.
  if (disk_->error()) return 0;
  Header disk;
  size_t got = 0;
  bool ours = readHeader(disk, got) &&
              std::memcmp(disk.bytes, diskHeader_.bytes, kHeaderSize) == 0 &&
              disk_->length() >= length &&
              (!identity || disk_->pathNames(name_) == platform::DiskFile::PathNames::ThisFile);
  if (ours) return 0;
  // Something that ignores the locks truncated, overwrote or replaced the file during this
  // commit: what it wrote and what this commit wrote are mixed. Nothing more is written to
  // it, and every later access answers 36 until the file is opened again.
  changedUnder_ = true;
  ++replacements_;
  discard();
  return kInvalidFile;
}

int PageFile::secondPass(bool afterOtherWork) {
  firstPassRan_ = false;
  bool locked = false;
  if (lockAtCommit_ && !writerLocked_) {
    takeWriterLock();
    locked = true;
  }
  const uint64_t logEnd = header_.logEnd();
  auto changed = [&] {
    if (locked) releaseAccessLock();
    dirty_ = false;
    return kInvalidFile;
  };
  // A transaction's other files and its control file were written since the first pass.
  if (afterOtherWork && checkStillOurs(logEnd, false)) return changed();
  for (Page* p = dirtyHead_; p;) {
    Page* next = p->next;
    disk_->write(pageOffset(p->number), p->image.data(), p->image.size());
    drop(p);
    p = next;
  }
  // The new header, its ends still enclosing the log: should this write tear, the file holds
  // a mixture of two headers that both point at the log, and the next open replays it. The
  // final write below then differs from what is on disk only in the two ends.
  if (checkStillOurs(logEnd, false)) return changed();
  writeHeaderAt(0, header_);
  disk_->flush();
  uint32_t used = header_.usedEnd();
  header_.setCommittedEnd(used);
  header_.setLogEnd(used);
  if (checkStillOurs(logEnd, false)) return changed();
  writeHeaderAt(0, header_);
  disk_->flush();
  // Before the commit is acknowledged: the file under the name is still this one, its header
  // the one just written, and it holds every page.
  if (checkStillOurs(used, true)) return changed();
  if (locked) releaseAccessLock();
  dirty_ = false;
  ++stats_.commits;
  if (disk_->error()) {
    // The log is durable, so the commit stands; the file on disk may still point at it.
    // Forget the memory state so the next access reads the file and replays the log.
    disk_->clearError();
    discard();
  }
  return 0;
}

}  // namespace larkspur
