#include "driver/lkfbt/leaf_hints.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace larkspur::lkfbt {

LeafHints::LeafHints() = default;

LeafHints& LeafHints::of(PageFile& pf) {
  if (PageFile::Companion* c = pf.companion()) return static_cast<LeafHints&>(*c);
  std::unique_ptr<LeafHints> hints(new LeafHints);
  LeafHints& made = *hints;
  pf.setCompanion(std::move(hints));
  return made;
}

bool LeafHints::Hint::mayHold(const uint8_t* key, size_t len) const {
  if (compareKeys(key, len, first, firstLen) < 0) return false;  // below the first key
  size_t n = len < lastLen ? len : lastLen;
  // Above the last key's first bytes and not beginning with them: above the last key.
  return !(compareKeys(key, len, last, lastLen) > 0 && std::memcmp(key, last, n) != 0);
}

Page* LeafHints::leaf(PageFile& pf, const uint8_t* key, size_t len, int way) const {
  const Hint& h = slots_[slotOf(key, len)][way];
  if (h.number == kNone || !h.mayHold(key, len)) return nullptr;
  Page* p = pf.cachedPage(h.number);
  if (!p || p->level != 0 || p->entries.count() == 0) return nullptr;
  return p;
}

void LeafHints::remember(const uint8_t* key, size_t len, const Page* leaf) {
  Hint* ways = slots_[slotOf(key, len)];
  const Node* first = leaf->entries.first();
  const Node* last = leaf->entries.last();
  if (ways[0].number != leaf->number) ways[1] = ways[0];
  Hint& h = ways[0];
  h.number = leaf->number;
  h.firstLen = uint8_t(std::min<size_t>(first->keyLen, kKeyBytes));
  h.lastLen = uint8_t(std::min<size_t>(last->keyLen, kKeyBytes));
  std::memcpy(h.first, first->bytes(), h.firstLen);
  std::memcpy(h.last, last->bytes(), h.lastLen);
}

}  // namespace larkspur::lkfbt
