// A pending log found at the start of an access: mapped image by image, then abandoned
// (rolled back) or copied home (rolled forward), or, on a read-only open, read through.
#include <cstring>
#include <vector>

#include "driver/internal_check.h"
#include "driver/pagefile/little_endian.h"
#include "driver/pagefile/page_file.h"

namespace larkspur {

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
    uint64_t home = le::get32(head);
    uint32_t size = roundUnits(le::get16(head + 4)) * kUnit;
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
    uint32_t size = roundUnits(le::get16(buf.data() + 4)) * kUnit;
    // The image must still be the one mapped above: its size bounds the read into `buf`.
    require(le::get32(buf.data()) == l.home && size == l.size, Check::BadLogImage);
    if (size > kUnit) disk_->read(l.at + kUnit, buf.data() + kUnit, size - kUnit);
    disk_->write(le::get32(buf.data()), buf.data(), size);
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

}  // namespace larkspur
