// The page cache of a PageFile: pages hashed by number, the clean list (trimmed to the cache
// limit, the pages used least lately first) and the dirty list, fetching and creating pages.
// The invariants are listed at the top of page_file.h.
#include <algorithm>

#include "driver/internal_check.h"
#include "driver/pagefile/little_endian.h"
#include "driver/pagefile/page_file.h"

namespace larkspur {

namespace {
constexpr size_t kTrimFloor = 20;
}  // namespace

void PageFile::hashIn(Page* p) {
  if (++hashed_ * 2 > slots_.size()) growSlots();
  const size_t mask = slots_.size() - 1;
  size_t i = slotOf(p->number);
  while (slots_[i].page) i = (i + 1) & mask;
  slots_[i] = {p->number, p};
}

void PageFile::hashOut(Page* p) {
  const size_t mask = slots_.size() - 1;
  size_t i = slotOf(p->number);
  for (; slots_[i].page != p; i = (i + 1) & mask)
    if (!slots_[i].page) return;  // not in the table
  --hashed_;
  // Close the gap: a page further along the run moves into it unless its own slot lies
  // after the gap (between the gap and where it stands), so every page stays reachable
  // from its slot without an empty one in between.
  for (size_t j = (i + 1) & mask; slots_[j].page; j = (j + 1) & mask) {
    size_t home = slotOf(slots_[j].number);
    if (((j - home) & mask) >= ((j - i) & mask)) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
}

void PageFile::growSlots() {
  Slots old(slots_.size() * 2);
  old.swap(slots_);
  --slotShift_;
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.page) continue;
    size_t i = slotOf(s.number);
    while (slots_[i].page) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::vector<Page*> PageFile::cachedPages() const {
  std::vector<Page*> pages;
  pages.reserve(hashed_);
  for (const Slot& s : slots_)
    if (s.page) pages.push_back(s.page);
  return pages;
}

void PageFile::rehash(Page* p, int32_t number) {
  hashOut(p);
  p->number = number;
  hashIn(p);
}

void PageFile::listUnlink(Page* p) {
  Page*& head = p->dirty ? dirtyHead_ : cleanHead_;
  Page*& tail = p->dirty ? dirtyTail_ : cleanTail_;
  (p->prev ? p->prev->next : head) = p->next;
  (p->next ? p->next->prev : tail) = p->prev;
  p->prev = p->next = nullptr;
  --(p->dirty ? dirtyCount_ : cleanCount_);
  (p->dirty ? dirtyBytes_ : cleanBytes_) -= p->cachedBytes;
  p->cachedBytes = 0;
}

void PageFile::pushClean(Page* p) {
  p->dirty = false;
  p->listedAt = clock_;
  p->prev = cleanTail_;
  p->next = nullptr;
  (cleanTail_ ? cleanTail_->next : cleanHead_) = p;
  cleanTail_ = p;
  ++cleanCount_;
  p->cachedBytes = p->fullSize;
  cleanBytes_ += p->cachedBytes;
}

void PageFile::pushDirty(Page* p) {
  p->dirty = true;
  p->prev = dirtyTail_;
  p->next = nullptr;
  (dirtyTail_ ? dirtyTail_->next : dirtyHead_) = p;
  dirtyTail_ = p;
  ++dirtyCount_;
  p->cachedBytes = p->fullSize;
  dirtyBytes_ += p->cachedBytes;
}

// Clean pages beyond the limit leave from the front of the clean list, where the pages put
// on it longest ago are. A page used since it was put there, or used by one of the last
// kKeptUses uses, goes to the end of the list again instead (its second chance): a trim
// walks the list at most once before it meets a page it may evict, and a page used again
// outlives the pages read once. It stops once fewer than 20 clean pages remain.
void PageFile::trim() {
  while (cleanCount_ >= kTrimFloor && cleanBytes_ > cacheLimit_) {
    Page* p = cleanHead_;
    if (p->lastUse > p->listedAt || clock_ - p->lastUse < kKeptUses) {
      listUnlink(p);
      pushClean(p);
    } else {
      evict(p);
    }
  }
}

void PageFile::drop(Page* p) {
  if (p->dirty && !p->image.empty()) {
    // Written home: its entries are the file's. The image is rebuilt when it changes again.
    listUnlink(p);
    p->compressed = le::get16(p->image.data() + 4) < le::get16(p->image.data() + 6);
    std::vector<uint8_t>().swap(p->image);
    touch(p);  // a use of its own, listed after it: it counts as used just before it was listed
    pushClean(p);
    return;
  }
  evict(p);
}

void PageFile::evict(Page* p) {
  p->detachCursors();
  hashOut(p);
  listUnlink(p);
  delete p;
}

void PageFile::dropAll() {
  // Every page at once: its cursors are told first, while every page still stands.
  const std::vector<Page*> pages = cachedPages();
  for (Page* p : pages) p->detachCursors();
  for (Page* p : pages) delete p;
  std::fill(slots_.begin(), slots_.end(), Slot{});
  hashed_ = 0;
  cleanHead_ = cleanTail_ = dirtyHead_ = dirtyTail_ = nullptr;
  cleanCount_ = cleanBytes_ = dirtyCount_ = dirtyBytes_ = 0;
  freedSlots_.clear();
  rootCreated_ = false;
}

Page* PageFile::pageFromFile(Page* p, int32_t number) {
  if (!p) {
    p = new Page;
    p->number = number;
    hashIn(p);
    pushClean(p);
  }
  load(p);
  if (!p->dirty) {
    // Loaded since it was listed: count its real size.
    cleanBytes_ += p->fullSize;
    cleanBytes_ -= p->cachedBytes;
    p->cachedBytes = p->fullSize;
  }
  touch(p);
  p->listedAt = clock_;  // the read is no use since it was listed: a page read once goes first
  return p;
}

Page* PageFile::newPage(uint8_t level) {
  Page* p = new Page;
  p->number = --tempCounter_;
  p->level = level;
  p->loaded = true;
  touch(p);
  hashIn(p);
  pushDirty(p);
  dirty_ = true;
  return p;
}

Page* PageFile::newRoot() {
  // A new file: its first root holds the minimum entry (empty key, no data). Creating it
  // alone does not make the file dirty, so merely reading a new file writes nothing.
  bool wasDirty = dirty_;
  Page* p = newPage(0);
  Node* minimum = newNode(nullptr, 0, 0);
  p->entries.insert(minimum);
  p->fullSize += p->entryBytes(minimum);
  header_.setRoot(p->number);
  rootCreated_ = true;
  dirty_ = wasDirty;
  touch(p);
  return p;
}

void PageFile::setDirty(Page* p) {
  require(!lockless_, Check::ChangeWithoutLock);
  if (!p->dirty) {
    listUnlink(p);
    pushDirty(p);
  } else if (p->cachedBytes != p->fullSize) {
    // Changed again: count its size now.
    dirtyBytes_ += p->fullSize;
    dirtyBytes_ -= p->cachedBytes;
    p->cachedBytes = p->fullSize;
  }
  dirty_ = true;
}

void PageFile::markDirty(Page* p) {
  setDirty(p);
  p->image.clear();
}

void PageFile::freePage(Page* p) {
  if (p->number >= 0) freedSlots_.push_back(p->number);
  evict(p);
  dirty_ = true;
}

}  // namespace larkspur
