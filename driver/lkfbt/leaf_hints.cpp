#include "driver/lkfbt/leaf_hints.h"

#include <algorithm>
#include <memory>

namespace larkspur::lkfbt {

LeafHints::LeafHints() { std::fill(&slots_[0][0], &slots_[0][0] + kSlots * kWays, kNone); }

LeafHints& LeafHints::of(PageFile& pf) {
  if (PageFile::Companion* c = pf.companion()) return static_cast<LeafHints&>(*c);
  std::unique_ptr<LeafHints> hints(new LeafHints);
  LeafHints& made = *hints;
  pf.setCompanion(std::move(hints));
  return made;
}

Page* LeafHints::leaf(PageFile& pf, const uint8_t* key, size_t len, int way) const {
  int32_t number = slots_[slotOf(key, len)][way];
  if (number == kNone) return nullptr;
  Page* p = pf.cachedPage(number);
  if (!p || p->level != 0 || p->entries.count() == 0) return nullptr;
  pf.use(p);
  return p;
}

void LeafHints::remember(const uint8_t* key, size_t len, const Page* leaf) {
  int32_t* ways = slots_[slotOf(key, len)];
  if (ways[0] == leaf->number) return;
  ways[1] = ways[0];
  ways[0] = leaf->number;
}

}  // namespace larkspur::lkfbt
