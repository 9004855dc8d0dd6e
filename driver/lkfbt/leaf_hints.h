// Leaf hints: for keys that begin alike (their table and stream), the leaves the last two
// descents reached, most recent first. Every cached leaf is a leaf of the file's current
// tree, so a key between a hinted leaf's first and last entries belongs in it and needs no
// descent from the root. Two per stream, because a stream's entries often straddle two
// leaves (a table's counters) and neighbouring steps alternate between them.
//
// The hints are page numbers, kept beside the page file as its companion, so they live as
// long as the file is open. They are never wrong, only stale: a hint whose page has left the
// cache, or is no longer a leaf holding entries, is passed over.
//
// A stream whose descents keep reaching other leaves than the two it remembers (keys that
// come at random) gains nothing from its hints and pays for looking at them: a hash lookup
// and the leaf's first and last keys, lines such a descent reads nowhere else. After
// kColdAfter such descents in a row its hints go cold: descents no longer look at them, and
// only note the leaf they reached. As soon as a descent reaches one of the last two leaves
// again (keys in order, neighbouring keys, a leaf the stream keeps coming back to), the hints
// are warm again: a look would have found that leaf, so no blind retry is needed.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/pagefile/page_file.h"

namespace larkspur::lkfbt {

class LeafHints final : public PageFile::Companion {
 public:
  static constexpr int kWays = 2;
  // Descents in a row to leaves other than the two remembered before a stream's hints go
  // cold.
  static constexpr uint8_t kColdAfter = 4;

  // The hints of one stream (of the keys beginning alike).
  class Stream {
   public:
    // Whether a descent looks at the hinted leaves before it descends from the root.
    bool warm() const { return misses_ < kColdAfter; }
    // The leaf that way `way` (0 or 1) remembers, when it is still cached, loaded and a leaf;
    // nullptr otherwise. The caller checks whether the key lies within its keys (an emptied
    // leaf has none), and counts it as used when it takes it (then calls taken()).
    Page* leaf(PageFile& pf, int way) const {
      if (ways_[way] == kNone) return nullptr;
      Page* p = pf.cachedPage(ways_[way]);
      return p && p->level == 0 ? p : nullptr;
    }
    void taken() { misses_ = 0; }
    // Records the leaf that a descent for a key of this stream reached. Only its number is
    // read, from the page's first line: a descent by a key at random reads no more of it.
    void reached(const Page* leaf) {
      const int32_t n = leaf->number;
      if (ways_[0] == n) {
        misses_ = 0;
        return;
      }
      if (ways_[1] == n)
        misses_ = 0;
      else if (misses_ < kColdAfter)
        ++misses_;
      ways_[1] = ways_[0];
      ways_[0] = n;
    }

   private:
    static constexpr int32_t kNone = INT32_MAX;
    int32_t ways_[kWays] = {kNone, kNone};
    uint8_t misses_ = 0;  // descents in a row that reached neither remembered leaf
  };

  // The hints of `pf`, made on first use. The tree is the only layer that sets the page
  // file's companion.
  static LeafHints& of(PageFile& pf) {
    if (PageFile::Companion* c = pf.companion()) return static_cast<LeafHints&>(*c);
    return madeFor(pf);
  }
  // The hints of the stream that `key` belongs to.
  Stream& streamOf(const uint8_t* key, size_t len) { return streams_[slotOf(key, len)]; }

 private:
  LeafHints();
  static LeafHints& madeFor(PageFile& pf);
  // A slot for each stream: the table's number (the key's first four bytes) picks a run of
  // slots, and the stream's byte (key number, data, counters) the slot in it, so that the
  // streams of one table never share one.
  static constexpr size_t kSlots = 64;
  static size_t slotOf(const uint8_t* key, size_t len) {
    uint32_t table = 0;
    if (len >= 4)
      std::memcpy(&table, key, 4);
    else
      for (size_t i = 0; i < len; ++i) table |= uint32_t(key[i]) << (8 * i);
    uint32_t run = (table * 0x9E3779B1u) >> 26;
    return (run + (len > 4 ? key[4] : 0)) & (kSlots - 1);
  }
  Stream streams_[kSlots];
};

}  // namespace larkspur::lkfbt
