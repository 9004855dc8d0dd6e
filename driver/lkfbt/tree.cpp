#include "driver/lkfbt/tree.h"

#include <vector>

#include "driver/internal_check.h"
#include "driver/lkfbt/leaf_hints.h"
#include "driver/pagefile/entry_pack.h"

namespace larkspur::lkfbt {

namespace {
constexpr uint32_t kSplitBusy = 4096;
constexpr uint32_t kBusyEntries = 20;

using Bytes = std::vector<uint8_t>;
Bytes keyOf(const Node* n) { return Bytes(n->bytes(), n->bytes() + n->keyLen); }

// The checks of child page `c` of parent entry `e` that child() does not make on its fast
// path: its level, and its key range when not checked before under this entry.
[[gnu::noinline]] Page* checkChild(const Page* parent, Node* e, Page* c) {
  require(c->level + 1 == parent->level, Check::LevelMismatch);
  if (c->checkedUnder == parent->serial && c->checkedEntry == e) return c;
  Node* after = EntryTree::next(e);
  require(c->entries.count() > 0, Check::EmptyPageInTree);
  Node* first = c->entries.first();
  require(compareKeys(first->bytes(), first->keyLen, e->bytes(), e->keyLen) >= 0,
          Check::ChildOutOfRange);
  if (after) {
    Node* last = c->entries.last();
    require(compareKeys(last->bytes(), last->keyLen, after->bytes(), after->keyLen) < 0,
            Check::ChildOutOfRange);
  }
  c->checkedUnder = parent->serial;
  c->checkedEntry = e;
  return c;
}

// The child page of parent entry `e`. Its keys must lie in [e's key, the next entry's key):
// a damaged child pointer ends the process instead of giving a wrong answer. Inline, as the
// step of every descent; a page one level below that was checked under this very entry
// before needs no more (see Page).
inline Page* child(PageFile& pf, const Page* parent, Node* e) {
  // The parent was used last, and a fetch never evicts the most recently used clean pages,
  // so `parent` and `e` stay valid across the fetch of its child.
  Page* c = pf.page(e->child);
  // Written only when it changes, so that a descent over cached pages dirties none of them.
  if (c->parentHint != parent->number) c->parentHint = parent->number;
  if (c->level + 1 == parent->level && c->checkedUnder == parent->serial && c->checkedEntry == e)
      [[likely]]
    return c;
  return checkChild(parent, e, c);
}
}  // namespace

bool needsSplit(const Page* p) {
  return p->fullSize > kSplitFullSize ||
         (p->fullSize > kSplitBusy && p->entries.count() > kBusyEntries);
}

namespace {
// The leaf of the last descents for keys of stream `s`, when `key` lies between its first
// and last entries (strictly above the first with `aboveFirst`, strictly below the last with
// `belowLast`): then the key belongs in that leaf and no descent is needed.
Page* warmHintedLeaf(PageFile& pf, LeafHints::Stream& s, const uint8_t* key, uint16_t len,
                     bool aboveFirst, bool belowLast) {
  for (int way = 0; way < LeafHints::kWays; ++way) {
    Page* p = s.leaf(pf, way);
    if (!p) continue;
    const Node* first = p->entries.first();
    if (!first) continue;  // emptied
    int c = compareKeys(first->bytes(), first->keyLen, key, len);
    if (c > 0 || (aboveFirst && c == 0)) continue;
    const Node* last = p->entries.last();
    c = compareKeys(last->bytes(), last->keyLen, key, len);
    if (c < 0 || (belowLast && c == 0)) continue;
    s.taken();
    pf.use(p);
    return p;
  }
  return nullptr;
}
// The same, and nullptr at once while the stream's hints are cold (see LeafHints).
inline Page* hintedLeaf(PageFile& pf, LeafHints::Stream& s, const uint8_t* key, uint16_t len,
                        bool aboveFirst, bool belowLast) {
  return s.warm() ? warmHintedLeaf(pf, s, key, len, aboveFirst, belowLast) : nullptr;
}

// The page of `level` that `key` belongs in, from the root down.
inline Page* descendFromRoot(PageFile& pf, const uint8_t* key, uint16_t len, uint8_t level) {
  Page* p = pf.rootPage();
  require(p->level >= level, Check::LevelMismatch);
  while (p->level > level) {
    Node* e = p->entries.floor(key, len);
    require(e != nullptr, Check::NoEntryOnDescent);
    p = child(pf, p, e);
  }
  return p;
}

// The leaf that `key` belongs in, from the root down, told to the hints of its stream.
Page* leafFromRoot(PageFile& pf, const uint8_t* key, uint16_t len) {
  Page* leaf = descendFromRoot(pf, key, len, 0);
  LeafHints::of(pf).streamOf(key, len).reached(leaf);
  return leaf;
}

// The leaf that `key` belongs in: the hinted one, else from the root down. Inline in find(),
// the descent of every fetch.
inline Page* leafFor(PageFile& pf, const uint8_t* key, uint16_t len) {
  LeafHints::Stream& s = LeafHints::of(pf).streamOf(key, len);
  if (Page* p = hintedLeaf(pf, s, key, len, false, false)) return p;
  Page* leaf = descendFromRoot(pf, key, len, 0);
  s.reached(leaf);
  return leaf;
}
}  // namespace

Page* descend(PageFile& pf, const uint8_t* key, uint16_t len, uint8_t level) {
  return level == 0 ? leafFor(pf, key, len) : descendFromRoot(pf, key, len, level);
}

Position find(PageFile& pf, const uint8_t* key, uint16_t len) {
  Page* leaf = leafFor(pf, key, len);
  return {leaf, leaf->entries.find(key, len)};
}

bool findFourBytes(PageFile& pf, const uint8_t* key, uint16_t len, uint8_t out[4]) {
  return leafFor(pf, key, len)->entries.findFourBytes(key, len, out);
}

Position findNext(PageFile& pf, const uint8_t* key, uint16_t len) {
  LeafHints::Stream& s = LeafHints::of(pf).streamOf(key, len);
  if (Page* p = hintedLeaf(pf, s, key, len, false, true)) return {p, p->entries.higher(key, len)};
  // On the way down remember the nearest subtree to the right of the path. The engine runs
  // on one thread and this is not re-entered, so one buffer serves every call without an
  // allocation per level.
  static thread_local Bytes right;
  right.clear();
  Page* p = pf.rootPage();
  bool haveRight = false;
  while (p->level > 0) {
    Node* e = p->entries.floor(key, len);
    require(e != nullptr, Check::NoEntryOnDescent);
    if (Node* n = EntryTree::next(e)) {
      right.assign(n->bytes(), n->bytes() + n->keyLen);
      haveRight = true;
    }
    p = child(pf, p, e);
  }
  s.reached(p);
  if (Node* n = p->entries.higher(key, len)) return {p, n};
  if (!haveRight) return {};
  Page* leaf = leafFromRoot(pf, right.data(), uint16_t(right.size()));
  return {leaf, leaf->entries.first()};
}

Position findPrevious(PageFile& pf, const uint8_t* key, uint16_t len) {
  LeafHints::Stream& s = LeafHints::of(pf).streamOf(key, len);
  if (Page* p = hintedLeaf(pf, s, key, len, true, false)) return {p, p->entries.lower(key, len)};
  Page* p = pf.rootPage();
  int32_t leftChild = 0;
  uint8_t leftLevel = 0;
  bool haveLeft = false;
  while (p->level > 0) {
    Node* e = p->entries.floor(key, len);
    require(e != nullptr, Check::NoEntryOnDescent);
    if (Node* n = EntryTree::previous(e)) {
      leftChild = n->child;
      leftLevel = p->level;
      haveLeft = true;
    }
    p = child(pf, p, e);
  }
  s.reached(p);
  if (Node* n = p->entries.lower(key, len)) return {p, n};
  if (!haveLeft) return {};
  // The right-most leaf of the nearest subtree to the left of the path.
  p = pf.page(leftChild);
  require(p->level + 1 == leftLevel, Check::LevelMismatch);
  while (p->level > 0) {
    Node* last = p->entries.last();
    require(last != nullptr, Check::EmptyPageInTree);
    p = child(pf, p, last);
  }
  Node* last = p->entries.last();
  require(last != nullptr, Check::EmptyPageInTree);
  return {p, last};
}

namespace {
// Puts a new entry into page `p` (where it belongs), then splits the page if it must.
void insertInto(PageFile& pf, Page* p, const uint8_t* bytes, uint16_t total, uint16_t keyLen,
                int32_t childNumber) {
  Node* n = newNode(bytes, total, keyLen, childNumber);
  if (!p->entries.insert(n)) {
    freeNode(n);
    internalError(Check::EqualKeysInPage);
  }
  p->fullSize += p->entryBytes(n);
  pf.markDirty(p);
  splitIfNeeded(pf, p);
}
}  // namespace

void insertAt(PageFile& pf, uint8_t level, const uint8_t* bytes, uint16_t total, uint16_t keyLen,
              int32_t childNumber) {
  require(total <= kMaxEntryLength && keyLen <= total, Check::EntryTooLong);
  insertInto(pf, descend(pf, bytes, keyLen, level), bytes, total, keyLen, childNumber);
}

void insert(PageFile& pf, const uint8_t* bytes, uint16_t total, uint16_t keyLen) {
  insertAt(pf, 0, bytes, total, keyLen, 0);
}

void splitIfNeeded(PageFile& pf, Page* p) {
  while (needsSplit(p)) {
    require(p->entries.count() >= 2, Check::SplitTooFewEntries);
    p->detachCursors();
    pf.markDirty(p);
    if (p->number == pf.header().root()) {
      // The root keeps its number: its entries move to a new page one level below, and the
      // root points at that page.
      Page* below = pf.newPage(p->level);
      p->entries.moveTo(below->entries);
      below->fullSize = p->fullSize;
      p->level += 1;
      Node* f = below->entries.first();
      Node* parent = newNode(f->bytes(), f->keyLen, f->keyLen, below->number);
      p->entries.insert(parent);
      p->fullSize = kPageHeader + p->entryBytes(parent);
      p = below;
      continue;
    }
    Page* right = pf.newPage(p->level);
    Node* middle = p->entries.splitAtRoot(right->entries);
    if (p->entries.count() < right->entries.count())
      p->entries.insert(middle);
    else
      right->entries.insert(middle);
    p->recomputeFullSize();
    right->recomputeFullSize();
    Node* f = right->entries.first();
    insertAt(pf, uint8_t(p->level + 1), f->bytes(), f->keyLen, f->keyLen, right->number);
    splitIfNeeded(pf, right);
  }
}

namespace {
bool removeAt(PageFile& pf, uint8_t level, const uint8_t* key, uint16_t len);

// The parent of page `p`, whose entries begin at `key`: the page the last descent came from
// when it still points at `p` (a page has one parent entry), else found by a descent.
Page* parentOf(PageFile& pf, const Page* p, const uint8_t* key, uint16_t len, uint8_t up) {
  if (Page* h = pf.cachedPage(p->parentHint); h && h->level == up) {
    Node* e = h->entries.floor(key, len);
    if (e && e->child == p->number) return h;
  }
  return descend(pf, key, len, up);
}

// Removes entry `n` of page `p` (at `level`) and mends the parents: an emptied page is freed
// and its parent entry removed; a new first entry replaces the parent entry's key.
void removeNode(PageFile& pf, uint8_t level, Page* p, Node* n) {
  bool wasFirst = n == p->entries.first();
  bool isRoot = p->number == pf.header().root();
  // The key is needed after the node is gone only to mend the parents.
  Bytes key;
  if (!isRoot && (wasFirst || p->entries.count() == 1)) key = keyOf(n);
  uint16_t len = uint16_t(key.size());
  p->detachCursors();
  p->entries.remove(n);
  p->fullSize -= p->entryBytes(n);
  freeNode(n);
  pf.markDirty(p);
  if (isRoot) return;

  uint8_t up = uint8_t(level + 1);
  if (p->entries.count() == 0) {
    pf.freePage(p);
    require(removeAt(pf, up, key.data(), len), Check::ParentEntryMissing);
    return;
  }
  if (wasFirst) {
    Page* parent = parentOf(pf, p, key.data(), len, up);
    Node* pe = parent->entries.floor(key.data(), len);
    require(pe != nullptr && pe->child == p->number, Check::ParentEntryMissing);
    Node* f = p->entries.first();
    if (compareKeys(f->bytes(), f->keyLen, pe->bytes(), pe->keyLen) > 0) {
      Bytes newKey = keyOf(f);
      uint16_t newLen = uint16_t(newKey.size());
      if (pe != parent->entries.first() || parent->number == pf.header().root()) {
        // Removing the old entry mends nothing above (it is not the parent's first, or the
        // parent is the root), and a descent for the new key would come back to this parent:
        // it lies above the entry before (at most the old key) and below the next page's
        // first key. So the entry is replaced where it stands, without the two descents.
        parent->detachCursors();
        parent->entries.remove(pe);
        parent->fullSize -= parent->entryBytes(pe);
        freeNode(pe);
        insertInto(pf, parent, newKey.data(), newLen, newLen, p->number);
      } else {
        Bytes oldKey = keyOf(pe);
        require(removeAt(pf, up, oldKey.data(), uint16_t(oldKey.size())),
                Check::ParentEntryMissing);
        insertAt(pf, up, newKey.data(), newLen, newLen, p->number);
      }
    }
  }
}

bool removeAt(PageFile& pf, uint8_t level, const uint8_t* key, uint16_t len) {
  Page* p = descend(pf, key, len, level);
  Node* n = p->entries.find(key, len);
  if (!n) return false;
  removeNode(pf, level, p, n);
  return true;
}
}  // namespace

bool remove(PageFile& pf, const uint8_t* key, uint16_t len) {
  if (len == 0) return false;  // the minimum entry is part of every file
  return removeAt(pf, 0, key, len);
}

bool remove(PageFile& pf, const Position& at) {
  if (!at || at.node->keyLen == 0) return false;
  removeNode(pf, 0, at.page, at.node);
  return true;
}

}  // namespace larkspur::lkfbt
