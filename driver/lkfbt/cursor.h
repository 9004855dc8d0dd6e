// Cursor: a position in the entry tree of one page file.
//
// An attached cursor points at a node of a cached leaf page and is listed on that page. When
// the page changes shape (an entry is removed, the page splits, is renumbered or leaves the
// cache), the page detaches its cursors: each keeps a copy of its current entry and finds its
// place again by key on its next move.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/pagefile/page_file.h"

namespace larkspur {

class Cursor final : public PageCursor {
 public:
  explicit Cursor(PageFile& pf) : pf_(pf) {}
  ~Cursor() { release(); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Positions on the entry with exactly `key`; false (and no entry) when absent.
  bool seek(const uint8_t* key, uint16_t len);
  // Positions on the first entry with a key greater than `key`.
  bool seekNext(const uint8_t* key, uint16_t len);
  // Positions on the last entry with a key smaller than `key`.
  bool seekPrevious(const uint8_t* key, uint16_t len);
  // Steps to the entry after / before the current one; false at the end (no entry then).
  bool next();
  bool previous();

  bool valid() const { return has_; }
  bool attached() const { return page_ != nullptr; }
  const uint8_t* bytes() const;
  uint16_t total() const;
  uint16_t keyLen() const;
  const uint8_t* data() const { return bytes() + keyLen(); }
  uint16_t dataLen() const { return uint16_t(total() - keyLen()); }

  // Inserts a new entry that belongs directly after the current one (a data record numbered
  // above every other): into the cursor's leaf without descending from the root. Without an
  // attached leaf it inserts through the root. Afterwards the cursor holds the new entry.
  void insert(const uint8_t* bytes, uint16_t total, uint16_t keyLen);
  // The same when the cursor's leaf is at hand and the entry belongs directly after the
  // current one in it; false (and nothing inserted) otherwise.
  bool tryInsert(const uint8_t* bytes, uint16_t total, uint16_t keyLen);

  // Called by the page the cursor is attached to: keep a copy of the entry, leave the page.
  void detachFromPage() override;

 private:
  void attach(Page* p, Node* n);
  void release();  // leave the page's list, forget the entry
  PageFile& pf_;
  Page* page_ = nullptr;
  Node* node_ = nullptr;
  bool has_ = false;
  std::vector<uint8_t> saved_;
  uint16_t savedKeyLen_ = 0;
};

// A place on an entry of a cached page, for a holder that keeps the entry's key itself (a
// sequence's search entry) and wants to step from it without a search. It is listed on the
// page like a cursor; when the page changes shape it is simply forgotten, and the holder
// searches by its key again. While it stands, its page is a page of its file's current tree
// and its entry is in it, so the entry's neighbour in that page is the neighbour in the file.
class EntryPlace final : public PageCursor {
 public:
  EntryPlace() = default;
  ~EntryPlace() { forget(); }
  EntryPlace(const EntryPlace&) = delete;
  EntryPlace& operator=(const EntryPlace&) = delete;

  // Stands on entry `n` of cached page `p` of `file`.
  void standOn(PageFile& file, Page* p, Node* n);
  void forget();
  // Whether it stands on an entry of `file` with exactly `key`.
  bool standsOn(const PageFile& file, const uint8_t* key, size_t len) const {
    return file_ == &file && node_->keyLen == len && std::memcmp(node_->bytes(), key, len) == 0;
  }
  Page* page() const { return page_; }
  Node* node() const { return node_; }

  void detachFromPage() override;

 private:
  const PageFile* file_ = nullptr;  // null while it stands nowhere
  Page* page_ = nullptr;
  Node* node_ = nullptr;
};

}  // namespace larkspur
