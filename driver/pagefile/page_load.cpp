// Reading a page of a PageFile from the file: its image checked against its region,
// expanded when compressed, and its packed entries rebuilt as the page's entry tree.
#include <vector>

#include "driver/internal_check.h"
#include "driver/pagefile/entry_pack.h"
#include "driver/pagefile/little_endian.h"
#include "driver/pagefile/page_file.h"
#include "driver/pagefile/rle.h"

namespace larkspur {

namespace {

// The page's entry tree from its packed entries (`length` bytes, expanded) and, at level > 0,
// its child table: every entry in ascending key order, ending exactly where the entries end,
// their sizes adding up to the full size the image states. Anything else is an internal
// check; the nodes made so far are freed first.
void unpackEntries(Page* p, const uint8_t* entries, size_t length, const uint8_t* children,
                   uint16_t count, uint16_t full) {
  const uint8_t level = p->level;
  std::vector<Node*> nodes;
  nodes.reserve(count);
  // The full size counts 5 packing bytes per entry (and 4 for its child at level > 0) beside
  // the entry's own bytes; a damaged header only makes the block too small or too large.
  const size_t perEntry = 5u + (level ? 4u : 0u);
  const size_t overhead = kPageHeader + perEntry * count;
  NodeBlock block(count, full > overhead ? full - overhead : 0);
  EntryUnpacker un(entries, length);
  uint32_t computed = kPageHeader;
  for (uint32_t i = 0; i < count; ++i) {
    bool ok = un.next();
    if (ok && !nodes.empty()) {
      const Node* prev = nodes.back();
      ok = compareKeys(prev->bytes(), prev->keyLen, un.bytes(), un.keyLen()) < 0;
    }
    if (!ok) {
      for (Node* n : nodes) freeNode(n);
      internalError(Check::BadPackedEntries);
    }
    int32_t child = level ? int32_t(le::get32(children + 4 * i)) : 0;
    nodes.push_back(block.newNode(un.bytes(), un.total(), un.keyLen(), child));
    computed += un.total() + uint32_t(perEntry);
  }
  if (!un.atEnd() || computed != full) {
    for (Node* n : nodes) freeNode(n);
    internalError(un.atEnd() ? Check::BadImageHeader : Check::EntriesPastExpandedSize);
  }
  p->entries.buildBalanced(nodes);
  p->fullSize = full;
}

}  // namespace

void PageFile::load(Page* p) {
  p->checkedUnder = 0;  // entries from the file: their range is checked again
  if (lockless_ && p->number >= 0) {
    // A read without the reader lock needs a page from the file: take the lock, and go on
    // only if the file is still the one the cached pages came from.
    lockless_ = false;
    takeReaderLock();
    Header disk;
    size_t got = 0;
    if (!readHeader(disk, got) || !unchangedOnDisk(disk) || !longEnoughFor(disk))
      throw SnapshotChanged{};
  }
  p->loaded = true;
  if (p->number < 0) return;  // a page that exists only in memory starts empty
  int k = header_.classOf(p->number);
  require(k != 0, Check::PageInNoRegion);
  uint32_t size = uint32_t(k) * kUnit;
  std::vector<uint8_t> buf(size);
  size_t got = disk_->read(mapped(pageOffset(p->number)), buf.data(), size);
  ++stats_.pagesRead;
  require(got == size, Check::StoredSizeMismatch);
  const uint8_t* b = buf.data();
  uint16_t stored = le::get16(b + 4), expanded = le::get16(b + 6), full = le::get16(b + 8),
           count = le::get16(b + 10);
  uint8_t level = b[12];
  require(roundUnits(stored) == uint32_t(k), Check::StoredSizeMismatch);
  require(le::get32(b) == uint32_t(pageOffset(p->number)), Check::BadImageHeader);
  uint32_t area = kPageHeader + (level ? 4u * count : 0u);
  require(area <= stored && stored <= expanded, Check::BadImageHeader);
  std::vector<uint8_t> plain;
  const uint8_t* entries = b + area;
  if (stored < expanded) {
    plain.resize(expanded - area);
    require(rleExpand(b + area, stored - area, plain.data(), plain.size()),
            Check::BadCompressedImage);
    entries = plain.data();
  }
  p->level = level;
  p->compressed = stored < expanded;
  unpackEntries(p, entries, expanded - area, b + kPageHeader, count, full);
}

void PageFile::readStoredImage(Page* p) {
  int k = header_.classOf(p->number);
  if (k == 0) return;
  std::vector<uint8_t>& img = p->image;
  img.resize(size_t(k) * kUnit);
  size_t got = disk_->read(mapped(pageOffset(p->number)), img.data(), img.size());
  const uint8_t* b = img.data();
  // Anything but the image this page was loaded from is rebuilt instead.
  bool same = got == img.size() && le::get32(b) == uint32_t(pageOffset(p->number)) &&
              roundUnits(le::get16(b + 4)) == uint32_t(k) && le::get16(b + 8) == p->fullSize &&
              le::get16(b + 10) == p->entries.count() && b[12] == p->level;
  if (!same) std::vector<uint8_t>().swap(img);
}

}  // namespace larkspur
