// The entry tree: all entries of a page file as one B-tree of pages.
//
// A leaf page (level 0) holds entries with their data. A page of level n > 0 holds one entry
// per child page at level n - 1: a copy of the child's first key, no data, and the child's
// page number. Every file holds the minimum entry (empty key, no data), so the first entry of
// every page on the left-most path has the empty key and every descent finds, in each page it
// passes, an entry whose key is not greater than the key sought.
//
// Positions returned point into cached pages: they stay valid until the next fetch of a page
// (any other call here), so callers copy what they need first.
#pragma once
#include <cstdint>

#include "driver/pagefile/page_file.h"

namespace larkspur::lkfbt {

// A page splits when its full size exceeds this; a page of one entry cannot split, so the
// largest entry the tree can hold is the one whose page alone stays within it: the page
// header (13 bytes) and the entry's own 5 bytes besides its key and data.
constexpr uint32_t kSplitFullSize = 15094;
constexpr uint32_t kLargestLoneEntry = kSplitFullSize - kPageHeader - 5;

struct Position {
  Page* page = nullptr;
  Node* node = nullptr;
  explicit operator bool() const { return node != nullptr; }
};

// The entry with exactly `key`.
Position find(PageFile& pf, const uint8_t* key, uint16_t len);
// The 4 data bytes of the entry with exactly `key` (the record number of a unique key's
// entry), by the same descent as find(); false when there is no such entry or its data is not
// 4 bytes long. The entry's node is not read when its page's search index holds the bytes.
bool findFourBytes(PageFile& pf, const uint8_t* key, uint16_t len, uint8_t out[4]);
// The first entry with a greater key / the last entry with a smaller key.
Position findNext(PageFile& pf, const uint8_t* key, uint16_t len);
Position findPrevious(PageFile& pf, const uint8_t* key, uint16_t len);

// Inserts an entry (key then data; the key must not be present yet).
void insert(PageFile& pf, const uint8_t* bytes, uint16_t total, uint16_t keyLen);
// Removes the entry with `key`; false when there is none. The minimum entry stays.
bool remove(PageFile& pf, const uint8_t* key, uint16_t len);
// Removes the entry a find just returned (no page fetched since), without a second search.
// False for an empty position or the minimum entry.
bool remove(PageFile& pf, const Position& at);

// Inserts a parent entry or an entry at `level`, descending from the root.
void insertAt(PageFile& pf, uint8_t level, const uint8_t* bytes, uint16_t total, uint16_t keyLen,
              int32_t child);
// Splits `p` while it is too large: full size above 15094 bytes, or above 4096 bytes with
// more than 20 entries.
void splitIfNeeded(PageFile& pf, Page* p);
bool needsSplit(const Page* p);

// The page of `level` that `key` belongs in.
Page* descend(PageFile& pf, const uint8_t* key, uint16_t len, uint8_t level);

}  // namespace larkspur::lkfbt
