// Placement of dirty pages into their size-class regions during the first pass of a commit.
//
// A page of k units lives in region k. When a page's image needs another class than the
// region holding it, it leaves its slot (the last page of that region fills the hole) and
// gets a slot in region k: made free below region k by rolling the regions below it down,
// or above region k by pushing the regions above it up. Afterwards the regions are compacted
// downwards. Every move renumbers a page and fixes the entry of its parent (or the root
// number in the header), so the tree stays consistent after each single move.
#include <algorithm>

#include "driver/internal_check.h"
#include "driver/pagefile/page_file.h"

namespace larkspur {

void PageFile::renumber(Page* p, int32_t to) {
  int32_t from = p->number;
  // A page moved as it stands is written as the file holds it (only its home offset and child
  // table change, and the commit fills those in): read back, not rebuilt.
  if (!p->dirty && p->image.empty() && from >= 0) readStoredImage(p);
  setDirty(p);  // the entry area is unchanged: a built image stays valid
  p->detachCursors();
  rehash(p, to);
  if (header_.root() == from)
    header_.setRoot(to);
  else
    fixParent(p, from, to);
}

void PageFile::fixParent(Page* p, int32_t from, int32_t to) {
  Node* first = p->entries.first();
  require(first != nullptr, Check::RenumberEmptyPage);
  Page* cur = page(header_.root());
  for (;;) {
    require(cur->level > p->level, Check::RenumberNoParent);
    Node* e = cur->entries.floor(first->bytes(), first->keyLen);
    require(e != nullptr, Check::RenumberNoParent);
    if (e->child == from) {
      e->child = to;
      setDirty(cur);  // only the child table changes; it is written with the image
      return;
    }
    cur = page(e->child);
  }
}

void PageFile::vacate(int32_t slot, int g) {
  int32_t last = header_.end(g) - g;
  if (last != slot) renumber(page(last), slot);
  header_.setEnd(g, header_.end(g) - g);
}

void PageFile::releaseFreedSlots() {
  // Highest slot first: every slot above the one being released is gone already, so the
  // last page of its region is never itself a freed one.
  std::sort(freedSlots_.begin(), freedSlots_.end(), std::greater<>());
  for (int32_t slot : freedSlots_) {
    int g = header_.classOf(slot);
    require(g != 0, Check::PageInNoRegion);
    vacate(slot, g);
  }
  freedSlots_.clear();
}

bool PageFile::rollDown(int j, int32_t n) {
  if (j == 0) return false;
  int32_t gap = header_.start(j + 1) - header_.end(j);
  if (gap >= n) return true;
  int32_t shortfall = n - gap;
  int32_t m = (shortfall + j - 1) / j * j;
  if (!rollDown(j - 1, m)) return false;
  while (header_.start(j + 1) - header_.end(j) < n) {
    int32_t s = header_.start(j), e = header_.end(j);
    if (s != e) renumber(page(e - j), s - j);
    header_.setStart(j, s - j);
    header_.setEnd(j, e - j);
  }
  return true;
}

void PageFile::pushUp(int j, int32_t n) {
  require(n <= j, Check::PushTooFar);
  if (j == kMaxClass) return;  // the last region grows into the end of the file
  int32_t gap = header_.start(j + 1) - header_.end(j);
  if (gap >= n) return;
  int r = j + 1;
  int32_t s = header_.start(r), e = header_.end(r);
  int32_t pages = (e - s) / r;
  if (pages <= 1) {
    int32_t d = n - gap;
    pushUp(r, d);
    if (pages == 1) renumber(page(s), s + d);
    header_.setStart(r, s + d);
    header_.setEnd(r, e + d);
  } else {
    pushUp(r, r);
    renumber(page(s), e);  // the first page rolls round to the end
    header_.setStart(r, s + r);
    header_.setEnd(r, e + r);
  }
}

int32_t PageFile::allocateSlot(int k) {
  if (rollDown(k - 1, k)) {
    header_.setStart(k, header_.start(k) - k);
    return header_.start(k);
  }
  pushUp(k, k);
  int32_t slot = header_.end(k);
  header_.setEnd(k, slot + k);
  return slot;
}

void PageFile::compact() {
  for (int k = 2; k <= kMaxClass; ++k) {
    int32_t target = header_.end(k - 1);
    int32_t s = header_.start(k), e = header_.end(k);
    int32_t pages = (e - s) / k;
    if (pages == 0) {
      header_.setStart(k, target);
      header_.setEnd(k, target);
    } else if (pages == 1) {
      if (s != target) {
        renumber(page(s), target);
        header_.setStart(k, target);
        header_.setEnd(k, target + k);
      }
    } else {
      while (header_.start(k) - target >= k) {
        s = header_.start(k);
        e = header_.end(k);
        renumber(page(e - k), s - k);
        header_.setStart(k, s - k);
        header_.setEnd(k, e - k);
      }
    }
  }
}

void PageFile::placeDirtyPages() {
  releaseFreedSlots();
  // Moving a page dirties its parent and the pages moved to make room; those need images
  // and, if their class changed, placement too. Each round settles more pages.
  for (int round = 0;; ++round) {
    require(round < 1000, Check::PlacementDiverges);
    bool moved = false;
    std::vector<Page*> pages;
    for (Page* p = dirtyHead_; p; p = p->next) pages.push_back(p);
    for (Page* p : pages) {
      if (p->image.empty()) buildImage(p);
      int k = int(p->image.size() / kUnit);
      int g = header_.classOf(p->number);
      if (g == k) continue;
      moved = true;
      if (g != 0) {
        int32_t slot = p->number;
        renumber(p, --tempCounter_);
        vacate(slot, g);
      }
      renumber(p, allocateSlot(k));
    }
    if (moved) continue;
    compact();
    bool settled = true;
    for (Page* p = dirtyHead_; p && settled; p = p->next) {
      if (p->image.empty()) buildImage(p);
      settled = header_.classOf(p->number) == int(p->image.size() / kUnit);
    }
    if (settled) return;
  }
}

}  // namespace larkspur
