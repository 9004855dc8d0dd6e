/*
 * Turns a record's old and new images into index entries and applies the difference to the page
 * file's tree, key by key. Updates and the duplicate check build entries through the same helper,
 * so a record left out of a key simply has no entry. A refused unique value ends the pass, and the
 * earlier keys are reversed by the same step with the images swapped.
 */
#include "driver/table/keys.h"
#include "driver/bytes.h"

#include <cstring>
#include <optional>
#include <string>

#include "driver/lkfbt/tree.h"
#include "driver/table/key_encoding.h"
#include "driver/table/table.h"

namespace larkspur {

namespace {

std::optional<IndexEntry> entryFor(const KeyedTable& t, uint8_t k, const uint8_t* image,
                                   uint32_t r) {
  const KeyDesc& key = t.def.keys[k];
  if (!image || leftOutOfKey(key, t.def.fields, image)) return std::nullopt;
  return buildKeyEntry(t.number, k, key, t.def.fields, image, r, t.oem);
}

// One key's step; false when a unique key already holds the new value.
bool updateKey(const KeyedTable& t, uint8_t k, const uint8_t* newImage, const uint8_t* oldImage,
               uint32_t r, bool append) {
  const KeyDesc& key = t.def.keys[k];
  if (key.flags & KeyFlag::Dynamic) return true;
  auto fresh = entryFor(t, k, newImage, r);
  auto stale = entryFor(t, k, oldImage, r);
  bool same = fresh.has_value() == stale.has_value() && (!fresh || fresh->bytes == stale->bytes);

  if ((key.flags & KeyFlag::RebuildOnly) || append) {
    auto c = getCounter(t.pf, t.number, k);
    // With the mark at 10, record 12 already counts as unindexed; record 7 goes on to the
    // comparison.
    if (c && c->oldestUnindexed != 0 && r >= c->oldestUnindexed) return true;
    if (!same) lowerOldestUnindexed(t.pf, t.number, k, r);
    return true;
  }
  if (same) return true;
  if (fresh) {
    // Unchanged entries have returned by now, and this test precedes any write, so a refusal
    // leaves this key untouched.
    if (!(key.flags & KeyFlag::Duplicates) &&
        lkfbt::find(t.pf, bytePtr(fresh->bytes), uint16_t(fresh->keyLength)))
      return false;
    lkfbt::insert(t.pf, bytePtr(fresh->bytes), uint16_t(fresh->bytes.size()),
                  uint16_t(fresh->keyLength));
  }
  if (stale) {
    auto pos = lkfbt::find(t.pf, bytePtr(stale->bytes), uint16_t(stale->keyLength));
    // In a unique key another record may hold the old value; its entry must stay and not be
    // counted as removed.
    bool ours = pos && pos.node->dataLen() == stale->dataLength() &&
                std::memcmp(pos.node->data(), stale->data(), stale->dataLength()) == 0;
    if (ours)
      lkfbt::remove(t.pf, pos);
    else
      stale.reset();
  }
  // Moving from one value to another leaves the count alone; only gaining or losing an entry
  // changes it.
  if (fresh.has_value() != stale.has_value()) addToCount(t.pf, t.number, k, fresh ? 1 : -1);
  return true;
}

}  // namespace

int updateKeys(const KeyedTable& t, const uint8_t* newImage, const uint8_t* oldImage, uint32_t r,
               bool append) {
  for (size_t k = 0; k < t.def.keys.size(); ++k) {
    if (updateKey(t, uint8_t(k), newImage, oldImage, r, append)) continue;
    for (size_t back = 0; back < k; ++back)
      updateKey(t, uint8_t(back), oldImage, newImage, r, append);
    return Result::DuplicateKey;
  }
  return 0;
}

bool isDuplicate(const KeyedTable& t, uint8_t k, const uint8_t* record, uint32_t current) {
  const KeyDesc& key = t.def.keys[k];
  if (key.flags & KeyFlag::Duplicates) return false;
  auto e = entryFor(t, k, record, current);
  if (!e) return false;
  auto pos = lkfbt::find(t.pf, bytePtr(e->bytes), uint16_t(e->keyLength));
  if (!pos) return false;
  // Without a current record, or with data that is not a 4-byte record number, any hit counts as
  // another record's.
  if (current == 0 || pos.node->dataLen() != 4) return true;
  return readNumber(pos.node->data()) != current;
}

}  // namespace larkspur
