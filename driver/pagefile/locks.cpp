// The access locks of a PageFile: the writer lock over every reader slot, one reader slot
// per station, waiting with the message queue let run, and the test for record locks of
// other stations under the writer lock.
#include <algorithm>
#include <chrono>
#include <thread>

#include "driver/pagefile/page_file.h"

namespace larkspur {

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
