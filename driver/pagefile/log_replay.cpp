// A pending log found at the start of an access: walked and checked image by image, then
// abandoned (rolled back) or copied home (rolled forward), or, on a read-only open, read
// through; a log that fails its check is left as it is and the file reported damaged.
#include <cstring>
#include <string>
#include <vector>

#include "driver/internal_check.h"
#include "driver/pagefile/little_endian.h"
#include "driver/pagefile/page_file.h"

namespace larkspur {

PendingLog readPendingLog(platform::DiskFile& disk, const Header& atZero) {
  PendingLog log;
  const uint64_t logStart = atZero.committedEnd(), end = atZero.logEnd();
  auto fail = [&](std::string what) {
    log.fault = std::move(what);
    return log;
  };
  if (end < logStart)
    return fail("the log end " + std::to_string(end) + " lies before the committed end " +
                std::to_string(logStart));
  bool haveHeader = false;
  uint64_t headerAt = 0;  // the last header logged is the one applied
  for (uint64_t at = logStart; at < end;) {
    uint8_t head[kHeaderSize];
    size_t got = disk.read(at, head, kHeaderSize);
    if (got < kUnit)
      return fail("the log holds only " + std::to_string(got) + " bytes at " + std::to_string(at));
    uint64_t home = le::get32(head);
    uint32_t size = roundUnits(le::get16(head + 4)) * kUnit;
    // A page is logged only when its home lies inside the file as committed before the log,
    // so copying the log home never writes over the log itself.
    bool homeOk = home == 0 ? size == kHeaderSize
                            : home >= kHeaderSize && (home - kHeaderSize) % kUnit == 0 &&
                                  home + size <= logStart;
    if (!homeOk || size == 0 || size > kMaxPageBytes || at + size > end)
      return fail("the image logged at " + std::to_string(at) + " names home " +
                  std::to_string(home) + " and " + std::to_string(size) +
                  " bytes, not a page of the file before the log at " + std::to_string(logStart) +
                  " (the log ends at " + std::to_string(end) + ")");
    log.images.push_back({home, at, size});
    if (home == 0) {
      haveHeader = true;
      headerAt = at;
      std::memcpy(log.header.bytes, head, kHeaderSize);
    }
    at += size;
  }
  if (!haveHeader) return fail("the log holds no header");
  const std::string header = "the header logged at " + std::to_string(headerAt);
  if (!log.header.magicOk()) return fail(header + " is not a Larkspur header");
  if (!log.header.regionsSound())
    return fail(header + " has region tables that are not ascending runs of whole pages");
  if (log.header.usedEnd() > logStart)
    return fail(header + " names pages up to " + std::to_string(log.header.usedEnd()) +
                ", beyond the start of the log at " + std::to_string(logStart));
  return log;
}

int PageFile::replayOrAbandonLog() {
  // Map every logged image to its home; the logged header becomes the memory header. A log
  // that does not pass its check is neither applied nor abandoned: the file stays byte for
  // byte as it is and every access reports it damaged, until someone looks at it.
  PendingLog pending = readPendingLog(*disk_, header_);
  if (!pending.fault.empty()) {
    dropAll();
    logMap_.clear();
    headerValid_ = false;
    return 1;
  }
  const uint64_t logStart = header_.committedEnd(), end = header_.logEnd();
  for (const PendingLog::Image& i : pending.images) logMap_[i.home] = i.at;
  header_ = pending.header;
  const std::vector<PendingLog::Image>& log = pending.images;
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
  for (const PendingLog::Image& l : log) {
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
