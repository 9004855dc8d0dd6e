// The page cache of a PageFile: pages hashed by number, the clean list in least recently
// used order (trimmed to the cache limit) and the dirty list, fetching and creating pages.
// The invariants are listed at the top of page_file.h.
#include <algorithm>

#include "driver/internal_check.h"
#include "driver/pagefile/little_endian.h"
#include "driver/pagefile/page_file.h"

namespace larkspur {

namespace {
constexpr size_t kTrimFloor = 20;
}  // namespace

Page* PageFile::lookup(int32_t number) const {
  for (Page* p = buckets_[bucketOf(number)]; p; p = p->hashNext)
    if (p->number == number) return p;
  return nullptr;
}

void PageFile::hashIn(Page* p) {
  if (++hashed_ > buckets_.size()) growBuckets();
  Page*& head = buckets_[bucketOf(p->number)];
  p->hashNext = head;
  head = p;
}

void PageFile::hashOut(Page* p) {
  for (Page** link = &buckets_[bucketOf(p->number)]; *link; link = &(*link)->hashNext) {
    if (*link == p) {
      *link = p->hashNext;
      p->hashNext = nullptr;
      --hashed_;
      return;
    }
  }
}

void PageFile::growBuckets() {
  std::vector<Page*> old(buckets_.size() * 2, nullptr);
  old.swap(buckets_);
  for (Page* head : old) {
    for (Page* p = head; p;) {
      Page* next = p->hashNext;
      Page*& into = buckets_[bucketOf(p->number)];
      p->hashNext = into;
      into = p;
      p = next;
    }
  }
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
  p->movedAt = ++cleanPushes_;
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

void PageFile::touch(Page* p) {
  ++clock_;
  // A clean page with fewer than kRecentMoves pages put after it since it was put at the
  // most recently used end is among the last kRecentMoves of the list, which trimming never
  // reaches: it stays where it is, which spares the move's reads of its neighbours (the root
  // and the upper pages of every descent).
  if (!p->dirty && p != cleanTail_ && cleanPushes_ - p->movedAt >= kRecentMoves) {
    listUnlink(p);
    pushClean(p);
  } else if (!p->dirty && p->cachedBytes != p->fullSize) {
    // Loaded since it was listed: count its real size.
    cleanBytes_ += p->fullSize;
    cleanBytes_ -= p->cachedBytes;
    p->cachedBytes = p->fullSize;
  }
  p->lastUse = clock_;
}

// Least recently used clean pages go first, while the clean pages exceed the limit; the 20
// used last always stay.
void PageFile::trim() {
  while (cleanCount_ >= kTrimFloor && cleanBytes_ > cacheLimit_) evict(cleanHead_);
}

void PageFile::drop(Page* p) {
  if (p->dirty && !p->image.empty()) {
    // Written home: its entries are the file's. The image is rebuilt when it changes again.
    listUnlink(p);
    p->compressed = le::get16(p->image.data() + 4) < le::get16(p->image.data() + 6);
    std::vector<uint8_t>().swap(p->image);
    p->created = p->lastUse = clock_;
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
  for (Page*& head : buckets_) {
    while (head) evict(head);
  }
  freedSlots_.clear();
  rootCreated_ = false;
}

Page* PageFile::page(int32_t number) {
  trim();
  Page* p = lookup(number);
  if (!p) {
    p = new Page;
    p->number = number;
    p->created = p->lastUse = clock_;
    hashIn(p);
    pushClean(p);
  }
  if (!p->loaded) load(p);
  touch(p);
  return p;
}

Page* PageFile::newPage(uint8_t level) {
  Page* p = new Page;
  p->number = --tempCounter_;
  p->level = level;
  p->loaded = true;
  p->created = p->lastUse = clock_;
  hashIn(p);
  pushDirty(p);
  dirty_ = true;
  return p;
}

Page* PageFile::rootPage() {
  if (header_.changeCount() == 0 && !rootCreated_) {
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
  return page(header_.root());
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
