// Leaf hints: for keys that begin alike (their table and stream), the leaves the last two
// descents reached, most recent first. Every cached leaf is a leaf of the file's current
// tree, so a key between a hinted leaf's first and last entries belongs in it and needs no
// descent from the root. Two per stream, because a stream's entries often straddle two
// leaves (a table's counters) and neighbouring steps alternate between them.
//
// The hints are page numbers, kept beside the page file as its companion, so they live as
// long as the file is open. They are never wrong, only stale: a hint whose page has left the
// cache, or is no longer a leaf holding entries, is passed over.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

#include "driver/pagefile/page_file.h"

namespace larkspur::lkfbt {

class LeafHints final : public PageFile::Companion {
 public:
  static constexpr int kWays = 2;

  // The hints of `pf`, made on first use. The tree is the only layer that sets the page
  // file's companion.
  static LeafHints& of(PageFile& pf);

  // The leaf that way `way` (0 or 1) remembers for keys beginning like `key`, when it is
  // still cached and loaded and holds entries, and `key` may lie within it as its first and
  // last keys stood when it was remembered; nullptr otherwise. The caller checks the leaf's
  // keys as they stand now, and counts it as used when it takes it.
  Page* leaf(PageFile& pf, const uint8_t* key, size_t len, int way) const;
  // Records the leaf a descent for `key` reached.
  void remember(const uint8_t* key, size_t len, const Page* leaf);

 private:
  LeafHints();
  static constexpr size_t kSlots = 32;
  static constexpr int32_t kNone = INT32_MAX;
  static size_t slotOf(const uint8_t* key, size_t len) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < len && i < 5; ++i) h = (h ^ key[i]) * 16777619u;
    return (h ^ (h >> 15)) % kSlots;
  }
  // The first bytes of a leaf's first and last keys when it was remembered: a key below the
  // first's bytes, or above the last's without beginning with them, lies outside the leaf
  // as it stood then, and the leaf is passed over without reading it (its pages lie in cold
  // memory when keys come at random). A leaf changed since may be passed over needlessly: a
  // descent then finds it again.
  static constexpr size_t kKeyBytes = 16;
  struct Hint {
    int32_t number = kNone;
    uint8_t firstLen = 0, lastLen = 0;
    uint8_t first[kKeyBytes], last[kKeyBytes];
    bool mayHold(const uint8_t* key, size_t len) const;
  };
  Hint slots_[kSlots][kWays];
};

}  // namespace larkspur::lkfbt
