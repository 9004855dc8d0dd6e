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
  // still cached and loaded and holds entries (it then counts as just used); nullptr
  // otherwise.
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
  int32_t slots_[kSlots][kWays];
};

}  // namespace larkspur::lkfbt
