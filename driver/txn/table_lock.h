// The lock byte of a whole table: 0x8000_0401 + X, X the table number's four stored bytes read
// as a little-endian value (the record lock bytes of the same file never collide with it:
// table and record numbers come from one counter). Taken by this process's open of the file,
// it keeps every other process from locking the table.
#pragma once
#include <cstdint>

#include "platform/os/disk_file.h"

namespace larkspur {

// The result when the lock was not obtained in time.
constexpr int kTableLockTimedOut = 32;

// Tries the table's lock byte until it is obtained. `seconds` < 0 tries as long as needed;
// otherwise attempts go on until the clock (in hundredths of a second) passes the start plus
// 100 x seconds. `pump`, when given, lets the application's message queue run between
// attempts. 0, or kTableLockTimedOut.
int lockTable(platform::DiskFile& disk, uint32_t table, int32_t seconds, void (*pump)());
void unlockTable(platform::DiskFile& disk, uint32_t table);

}  // namespace larkspur
