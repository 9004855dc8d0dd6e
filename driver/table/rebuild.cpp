#include "driver/table/rebuild.h"
#include "driver/bytes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/lkfbt/cursor.h"
#include "driver/lkfbt/tree.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"

namespace larkspur {

namespace {
constexpr size_t kBatchBytes = 1'000'000;
constexpr size_t kDirtyPagesPerCommit = 40;

// The smaller of two record numbers, where 0 stands for "none".
uint32_t earliest(uint32_t a, uint32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

// Whether `key` already holds the entry's value: as this very entry (same record), or for
// another record (a duplicate in a unique key).
enum class Held { No, Same, Other };
Held held(PageFile& pf, const IndexEntry& e, bool unique) {
  auto pos = lkfbt::find(pf, e.raw(), uint16_t(e.keyLength));
  if (!pos) return Held::No;
  if (!unique) return Held::Same;
  bool same = pos.node->dataLen() == e.dataLength() &&
              std::memcmp(pos.node->data(), e.data(), e.dataLength()) == 0;
  return same ? Held::Same : Held::Other;
}

// The entries of key `k` for records at or above `start` leave the key; returns how many
// entries the key keeps.
uint32_t dropEntriesFrom(PageFile& keyFile, uint32_t t, uint8_t k, bool unique, uint32_t start) {
  std::string prefix(4, '\0');
  putBE32(reinterpret_cast<uint8_t*>(prefix.data()), t);
  prefix += char(k);
  uint32_t kept = 0;
  std::vector<std::string> drop;
  for (auto& [key, data] : entriesWithPrefix(keyFile, prefix)) {
    uint32_t r = unique ? (data.size() == 4 ? getBE32(bytePtr(data)) : 0)
                        : (key.size() >= 4 ? getBE32(bytePtr(key) + key.size() - 4) : 0);
    if (r >= start)
      drop.push_back(key);
    else
      ++kept;
  }
  for (auto& key : drop) lkfbt::remove(keyFile, bytePtr(key), uint16_t(key.size()));
  return kept;
}
}  // namespace

int rebuildKey(const KeyedTable& t, uint8_t k, PageFile& keyFile, const RecordFilter& filter,
               bool fromFirstRecord) {
  const KeyDesc& key = t.def.keys[k];
  const bool unique = !(key.flags & KeyFlag::Duplicates);
  auto counter = getCounter(keyFile, t.number, k);
  if (!counter) return 0;
  uint32_t start = fromFirstRecord ? 1 : counter->oldestUnindexed;
  if (start == 0) return 0;  // complete
  uint32_t count = (key.flags & KeyFlag::RebuildOnly) || fromFirstRecord
                       ? dropEntriesFrom(keyFile, t.number, k, unique, start)
                       : counter->count;

  const size_t batch = std::max<size_t>(1, kBatchBytes / (keyValueSize(key, t.def.fields) + 36));
  uint32_t firstDuplicate = 0;
  std::string at = dataKey(t.number, start);
  bool inclusive = true;  // the first batch starts at `start` itself
  for (;;) {
    // Read the next batch of records and sort its index entries in memory.
    PageFile sorted;
    sorted.openInMemory();
    uint32_t next = 0;  // the first record not yet read, 0 when none is left
    size_t read = 0;
    std::string prefix = at.substr(0, 5);
    for (;;) {
      lkfbt::Position pos =
          inclusive ? lkfbt::find(t.pf, bytePtr(at), uint16_t(at.size())) : lkfbt::Position{};
      if (!pos) pos = lkfbt::findNext(t.pf, bytePtr(at), uint16_t(at.size()));
      inclusive = false;
      if (!pos || pos.node->keyLen != 9 || std::memcmp(pos.node->bytes(), prefix.data(), 5) != 0) {
        next = 0;
        break;
      }
      uint32_t r = getBE32(pos.node->bytes() + 5);
      if (read == batch) {
        next = r;
        inclusive = true;
        break;
      }
      at.assign(reinterpret_cast<const char*>(pos.node->bytes()), 9);
      std::string image(reinterpret_cast<const char*>(pos.node->data()), pos.node->dataLen());
      ++read;
      image.resize(t.def.recordLength, '\0');
      const uint8_t* rec = bytePtr(image);
      if (leftOutOfKey(key, t.def.fields, rec)) continue;
      if (filter && !filter(rec)) continue;
      IndexEntry e = buildKeyEntry(t.number, k, key, t.def.fields, rec, r, t.oem);
      Held h = held(sorted, e, unique);
      if (h == Held::Other) {
        firstDuplicate = earliest(firstDuplicate, r);
        continue;
      }
      if (h == Held::No)
        lkfbt::insert(sorted, e.raw(), uint16_t(e.bytes.size()), uint16_t(e.keyLength));
    }
    if (next) at = dataKey(t.number, next);

    // Copy the batch into the key in key order: consecutive inserts land in the same leaf.
    Cursor c(sorted);
    for (bool more = c.seekNext(nullptr, 0); more; more = c.next()) {
      IndexEntry e;
      e.bytes.assign(reinterpret_cast<const char*>(c.bytes()), c.total());
      e.keyLength = c.keyLen();
      Held h = held(keyFile, e, unique);
      if (h == Held::Other) {
        uint32_t r = readNumber(e.data());
        firstDuplicate = earliest(firstDuplicate, r);
      } else if (h == Held::No) {
        lkfbt::insert(keyFile, e.raw(), uint16_t(e.bytes.size()), uint16_t(e.keyLength));
        ++count;
      }
      if (keyFile.dirtyCount() >= kDirtyPagesPerCommit && !keyFile.inMemory()) keyFile.commit();
    }
    putCounter(keyFile, t.number, k, Counter{count, earliest(next, firstDuplicate)});
    keyFile.commit();
    if (&keyFile != &t.pf) t.pf.commit();
    if (!next) break;
  }
  return firstDuplicate ? 40 : 0;
}

}  // namespace larkspur
