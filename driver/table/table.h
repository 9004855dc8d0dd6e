// Tables inside one page file.
//
// Every table entry's key begins with the table number T (four bytes, big-endian, as issued by
// the header counter), so all entries of a table lie together, in this order:
//   T, K, value [, R]          index entries of key K (0..239)
//   T, 0xF3, R                 data record R: the record image
//   T, 0xF6, I                 counters of stream I (0xF3 data, K a key): u32 count, u32 oldest
//                              record whose index entries are missing (little-endian)
//   T, 0xFA, sequence (u16 LE) block of the definition stream, up to 512 bytes
//   T, 0xFC, R, M, seq (u16 BE) block of memo M of record R, up to 256 bytes (260 in the first
//                              block of a blob, which begins with the blob's u32 length)
// and after every table:
//   0xFE, name                 the table directory: the data is T
//   0xFF                       the transaction marker
// The counter's top byte never reaches 0xFE, so every table entry sorts before the directory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/bytes.h"
#include "driver/lkfbt/tree.h"
#include "driver/pagefile/page_file.h"
#include "driver/table/descriptors.h"

namespace larkspur {

namespace Stream {
constexpr uint8_t Data = 0xF3, Counters = 0xF6, Definition = 0xFA, Memo = 0xFC, Directory = 0xFE,
                  Marker = 0xFF;
}

// The longest record a table can store: its data entry (key T, 0xF3, R: 9 bytes, then the
// record) must fit a leaf page on its own (15067 bytes).
constexpr uint32_t kDataKeyLength = 9;
constexpr uint32_t kMaxStoredRecordLength = lkfbt::kLargestLoneEntry - kDataKeyLength;

inline void putBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline uint32_t getBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A declared file name split at "\!": the disk file, completed for the disk (see
// completeFileName, ".LKF" added when it has no extension), and the table name ("UNNAMED"
// when none is given).
struct TableName {
  std::string file;
  std::string table;
};
TableName splitTableName(const std::string& declared);

// Completes a DOS-style file name for the disk: backslashes become "/", a drive letter maps to
// its directory, `defaultExtension` is added when the name has none. By default
// platform::completeDosName; the driver entry installs the runtime's file-name completion when
// the runtime supplies one (null puts the default back).
using FileNameCompletion = std::string (*)(std::string_view name,
                                           std::string_view defaultExtension);
void setFileNameCompletion(FileNameCompletion completion);
std::string completeFileName(std::string_view name, std::string_view defaultExtension);

// The key of record r's data entry (T, 0xF3, R), held in place: a fetch builds it without an
// allocation.
struct DataKey {
  uint8_t bytes[kDataKeyLength];
  DataKey(uint32_t t, uint32_t r) {
    putBE32(bytes, t);
    bytes[4] = Stream::Data;
    putBE32(bytes + 5, r);
  }
  static constexpr uint16_t size() { return uint16_t(kDataKeyLength); }
};
Bytes dataKey(uint32_t t, uint32_t r);
Bytes counterKey(uint32_t t, uint8_t stream);
Bytes definitionKey(uint32_t t, uint16_t sequence);
Bytes memoKey(uint32_t t, uint32_t r, uint8_t memo, uint16_t sequence);
Bytes directoryKey(const std::string& name);

// Exact lookup and change of single entries (inside an access of the page file).
std::optional<Bytes> getEntry(PageFile& pf, const Bytes& key);     // the data
void putEntry(PageFile& pf, const Bytes& key, const Bytes& data);  // insert or replace
bool deleteEntry(PageFile& pf, const Bytes& key);
// Every entry whose key begins with `prefix`, in key order: (key, data).
std::vector<std::pair<Bytes, Bytes>> entriesWithPrefix(PageFile& pf, const Bytes& prefix);

// The table directory.
std::optional<uint32_t> findTable(PageFile& pf, const std::string& name);
std::vector<std::pair<std::string, uint32_t>> listTables(PageFile& pf);
// A new table: number from the header counter, directory entry, definition stream, and
// counters (data stream and one per key) all zero.
uint32_t createTable(PageFile& pf, const std::string& name, const Definition& def);
// Stores the definition stream and zero counters of table `t` (a new or emptied table).
void writeDefinitionAndCounters(PageFile& pf, uint32_t t, const Definition& def);
// Deletes every entry of table `t` (the directory entry is the caller's).
void deleteTableEntries(PageFile& pf, uint32_t t);
std::vector<Bytes> definitionBlocks(PageFile& pf, uint32_t t);

// Data records.
void putRecord(PageFile& pf, uint32_t t, uint32_t r, const Bytes& image);
std::optional<Bytes> getRecord(PageFile& pf, uint32_t t, uint32_t r);
bool deleteRecord(PageFile& pf, uint32_t t, uint32_t r);

// Counters of a stream (Stream::Data or a key number).
struct Counter {
  uint32_t count = 0;
  uint32_t oldestUnindexed = 0;  // 0: the key is complete
};
std::optional<Counter> getCounter(PageFile& pf, uint32_t t, uint8_t stream);
// Stores the counter unless it holds these values already.
void putCounter(PageFile& pf, uint32_t t, uint8_t stream, const Counter& c);
// Adds `delta` to the count; false when the counter entry is missing (a damaged table).
bool addToCount(PageFile& pf, uint32_t t, uint8_t stream, int32_t delta);
// Keeps the smaller of the mark and `r`; a mark of 0 counts as larger than every record.
bool lowerOldestUnindexed(PageFile& pf, uint32_t t, uint8_t key, uint32_t r);
bool setOldestUnindexed(PageFile& pf, uint32_t t, uint8_t key, uint32_t value);

// Memos and blobs of record `r`. A memo's contents are its buffer (trailing blanks are not
// stored); a blob's are its bytes. Reading gives a memo's buffer blank-filled to its size.
void writeMemo(PageFile& pf, uint32_t t, uint32_t r, uint8_t m, const MemoDesc& desc,
               const Bytes& contents);
Bytes readMemo(PageFile& pf, uint32_t t, uint32_t r, uint8_t m, const MemoDesc& desc);
void deleteMemos(PageFile& pf, uint32_t t, uint32_t r);

}  // namespace larkspur
