/*
 * Hands a page file its new leaf hints.
 */
#include "driver/lkfbt/leaf_hints.h"

#include <memory>

namespace larkspur::lkfbt {

LeafHints::LeafHints() = default;

LeafHints& LeafHints::madeFor(PageFile& pf) {
  std::unique_ptr<LeafHints> hints(new LeafHints);
  // Taken before the move, which leaves `hints` null.
  LeafHints& made = *hints;
  pf.setCompanion(std::move(hints));
  return made;
}

}  // namespace larkspur::lkfbt
