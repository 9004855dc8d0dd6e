/*
 * Moves a position through the leaf entries of one page file and inserts entries at it. Seeks go
 * through the tree and end in attach(), which lists the cursor on the page it points into. While
 * attached, steps follow the node's neighbours; past the page's edge, or once detached, they
 * search again by key. EntryPlace is listed the same way but keeps no copy, so after a detach it
 * stands nowhere.
 */
#include "driver/lkfbt/cursor.h"

#include <algorithm>

#include "driver/internal_check.h"
#include "driver/lkfbt/tree.h"
#include "driver/pagefile/entry_pack.h"

namespace larkspur {

void Cursor::attach(Page* p, Node* n) {
  release();
  // The old place is already released here, so a search that found nothing leaves the cursor
  // empty.
  if (!n) return;
  page_ = p;
  node_ = n;
  has_ = true;
  p->cursors.push_back(this);
}

namespace {
void unlist(Page* p, PageCursor* c) {
  auto& list = p->cursors;
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
}  // namespace

void Cursor::release() {
  if (page_) unlist(page_, this);
  page_ = nullptr;
  node_ = nullptr;
  has_ = false;
}

void Cursor::detachFromPage() {
  // The page already forgot its cursors; keep a copy of the entry to find the place again.
  saved_.assign(node_->bytes(), node_->bytes() + node_->total);
  savedKeyLen_ = node_->keyLen;
  // has_ stays true: the cursor still holds its entry, now served from saved_, and its next step
  // searches from that key.
  page_ = nullptr;
  node_ = nullptr;
}

const uint8_t* Cursor::bytes() const { return page_ ? node_->bytes() : saved_.data(); }
uint16_t Cursor::total() const { return page_ ? node_->total : uint16_t(saved_.size()); }
uint16_t Cursor::keyLen() const { return page_ ? node_->keyLen : savedKeyLen_; }

bool Cursor::seek(const uint8_t* key, uint16_t len) {
  lkfbt::Position pos = lkfbt::find(pf_, key, len);
  attach(pos.page, pos.node);
  return has_;
}

bool Cursor::seekNext(const uint8_t* key, uint16_t len) {
  lkfbt::Position pos = lkfbt::findNext(pf_, key, len);
  attach(pos.page, pos.node);
  return has_;
}

bool Cursor::seekPrevious(const uint8_t* key, uint16_t len) {
  lkfbt::Position pos = lkfbt::findPrevious(pf_, key, len);
  attach(pos.page, pos.node);
  return has_;
}

bool Cursor::next() {
  if (!has_) return false;
  if (page_) {
    if (Node* n = EntryTree::next(node_)) {
      node_ = n;
      return true;
    }
  }
  // Copied, because bytes() may point into a node whose page the search's own fetches can push out
  // of the cache.
  std::vector<uint8_t> key(bytes(), bytes() + keyLen());
  return seekNext(key.data(), uint16_t(key.size()));
}

bool Cursor::previous() {
  if (!has_) return false;
  if (page_) {
    if (Node* n = EntryTree::previous(node_)) {
      node_ = n;
      return true;
    }
  }
  std::vector<uint8_t> key(bytes(), bytes() + keyLen());
  return seekPrevious(key.data(), uint16_t(key.size()));
}

bool Cursor::tryInsert(const uint8_t* bytes, uint16_t total, uint16_t keyLen) {
  if (!page_ || page_->level != 0 || compareKey(node_, bytes, keyLen) >= 0) return false;
  if (Node* after = EntryTree::next(node_); after && compareKey(after, bytes, keyLen) <= 0)
    return false;
  insert(bytes, total, keyLen);
  return true;
}

void Cursor::insert(const uint8_t* bytes, uint16_t total, uint16_t keyLen) {
  require(total <= kMaxEntryLength && keyLen <= total, Check::EntryTooLong);
  if (!page_ || page_->level != 0) {
    lkfbt::insert(pf_, bytes, total, keyLen);
    seek(bytes, keyLen);
    return;
  }
  Page* p = page_;
  require(compareKey(node_, bytes, keyLen) < 0, Check::CursorInsertOutOfOrder);
  if (Node* after = EntryTree::next(node_))
    require(compareKey(after, bytes, keyLen) > 0, Check::CursorInsertOutOfOrder);
  Node* n = newNode(bytes, total, keyLen);
  require(p->entries.insert(n), Check::EqualKeysInPage);
  p->fullSize += p->entryBytes(n);
  pf_.markDirty(p);
  // Set before the split: splitting detaches the page's cursors, and this one must save the new
  // entry, not the one before it.
  node_ = n;
  lkfbt::splitIfNeeded(pf_, p);
}

void EntryPlace::standOn(PageFile& file, Page* p, Node* n) {
  // Listed once per page: a move within the same page only changes the node.
  if (p != page_) {
    forget();
    p->cursors.push_back(this);
    page_ = p;
  }
  file_ = &file;
  node_ = n;
}

void EntryPlace::forget() {
  if (page_) unlist(page_, this);
  detachFromPage();
}

void EntryPlace::detachFromPage() {
  file_ = nullptr;
  page_ = nullptr;
  node_ = nullptr;
}

}  // namespace larkspur
