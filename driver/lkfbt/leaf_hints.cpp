#include "driver/lkfbt/leaf_hints.h"

#include <memory>

namespace larkspur::lkfbt {

LeafHints::LeafHints() = default;

LeafHints& LeafHints::madeFor(PageFile& pf) {
  std::unique_ptr<LeafHints> hints(new LeafHints);
  LeafHints& made = *hints;
  pf.setCompanion(std::move(hints));
  return made;
}

Page* LeafHints::Stream::leaf(PageFile& pf, int way) const {
  if (ways_[way] == kNone) return nullptr;
  Page* p = pf.cachedPage(ways_[way]);
  if (!p || p->level != 0) return nullptr;
  return p;
}

}  // namespace larkspur::lkfbt
