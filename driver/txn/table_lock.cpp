/*
 * Takes and releases a table's lock byte on the disk file, retrying about every ten milliseconds
 * until it succeeds or time runs out.
 */
#include "driver/txn/table_lock.h"

#include <chrono>
#include <thread>

#include "driver/pagefile/page_file.h"
#include "driver/table/table.h"

namespace larkspur {

namespace {
uint64_t lockByte(uint32_t table) {
  uint8_t stored[4];
  putBE32(stored, table);
  return recordLockOffset(stored);
}
uint32_t hundredths() { return platform::tickCount() / 10; }
}  // namespace

int lockTable(platform::DiskFile& disk, uint32_t table, int32_t seconds, void (*pump)()) {
  const uint32_t start = hundredths();
  const uint64_t limit = seconds < 0 ? 0 : 100ull * uint64_t(seconds);
  for (;;) {
    if (disk.lock(lockByte(table), 1, false) == platform::LockResult::Ok) return 0;
    // Tested after an attempt, so zero seconds still gives one try. Unsigned subtraction measures
    // elapsed time; a negative limit skips the test.
    if (seconds >= 0 && uint32_t(hundredths() - start) >= limit) return kTableLockTimedOut;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void unlockTable(platform::DiskFile& disk, uint32_t table) { disk.unlock(lockByte(table), 1); }

}  // namespace larkspur
